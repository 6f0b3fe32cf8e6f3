// The web room's sound over the decoder (platform/sound/audio.h). Owns
// g_sound_* (the module's bytes and decoder, one call's planes and rows, the
// offline clock).
#include "platform/web/web_sound.h"

#include <emscripten/emscripten.h>

#include <vector>

#include "core/room.h"
#include "platform/sound/audio.h"

// Decodes a module held in memory into float planes, one short block at a time, and steps a
// separate offline clock over the same bytes. The page asks for a buffer, fills it, opens it, then
// alternates renders with reads of the planes and the row list, which the next render overwrites.
// Everything lives in file statics, so there is one module and one offline clock at a time.
constexpr int MAX_ROWS_PER_CALL = 8;  // a row lasts at least 432 frames: one a call at most

static std::vector<uint8_t> g_sound_bytes;
static AudioModule* g_sound_module = nullptr;
static int16_t g_sound_pcm[2 * AUDIO_CHUNK_FRAMES];
static float g_sound_left[AUDIO_CHUNK_FRAMES];
static float g_sound_right[AUDIO_CHUNK_FRAMES];
static uint64_t g_sound_first_frame = 0;  // of the current call
static RowEvent g_sound_rows[MAX_ROWS_PER_CALL];
static int g_sound_row_count = 0;
static OfflineMusic* g_sound_offline = nullptr;
static OfflineFrame g_sound_offline_frame = {};

// Rows past the eighth are dropped rather than written beyond the array. The context pointer is
// unused because the list is static.
static void collect_row(void*, const RowEvent& event)
{
    if (g_sound_row_count < MAX_ROWS_PER_CALL) {
        g_sound_rows[g_sound_row_count++] = event;
    }
}

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* tavrin_sound_buffer(uint32_t size)
{
    // Resizing may move the storage, so a pointer from an earlier call must not be kept.
    g_sound_bytes.assign(size, 0);
    return g_sound_bytes.data();
}

EMSCRIPTEN_KEEPALIVE int tavrin_sound_open()
{
    audio_module_close(g_sound_module);
    // Cleared before the checks, so after a refused open the render call gives silence.
    g_sound_module = nullptr;
    g_sound_first_frame = 0;
    if (!audio_module_reaches_row(g_sound_bytes.data(), g_sound_bytes.size(), END_ORDER, END_ROW)) {
        return g_sound_bytes.empty() ? AUDIO_ERROR_FILE_EMPTY : AUDIO_ERROR_NO_END;
    }
    int error = AUDIO_OK;
    g_sound_module = audio_module_open_memory(g_sound_bytes.data(), g_sound_bytes.size(), &error);
    return error;
}

EMSCRIPTEN_KEEPALIVE int tavrin_sound_render(uint32_t frames)
{
    // Reset before the silent return too, or the previous call's rows would be reported again.
    g_sound_row_count = 0;
    if (frames > AUDIO_CHUNK_FRAMES) {
        frames = AUDIO_CHUNK_FRAMES;
    }
    if (g_sound_module == nullptr) {
        for (uint32_t i = 0; i < frames; ++i) {
            g_sound_left[i] = 0.0f;
            g_sound_right[i] = 0.0f;
        }
        return 0;
    }
    // Read before rendering moves the count on: with 1280 frames done, a row at frame 1300 gets
    // offset 20.
    g_sound_first_frame = audio_module_frames_rendered(g_sound_module);
    audio_module_render(g_sound_module, g_sound_pcm, frames, collect_row, nullptr);
    for (uint32_t i = 0; i < frames; ++i) {
        // Samples are interleaved, left first; -32768 becomes -1.0 and 32767 stays just under 1.0.
        g_sound_left[i] = static_cast<float>(g_sound_pcm[2 * i]) / 32768.0f;
        g_sound_right[i] = static_cast<float>(g_sound_pcm[2 * i + 1]) / 32768.0f;
    }
    return g_sound_row_count;
}

EMSCRIPTEN_KEEPALIVE const float* tavrin_sound_left() { return g_sound_left; }
EMSCRIPTEN_KEEPALIVE const float* tavrin_sound_right() { return g_sound_right; }

EMSCRIPTEN_KEEPALIVE int tavrin_sound_row_offset(int i)
{
    // i must be below the count the last render returned.
    return static_cast<int>(g_sound_rows[i].frame - g_sound_first_frame);
}
EMSCRIPTEN_KEEPALIVE int tavrin_sound_row_order(int i) { return g_sound_rows[i].order; }
EMSCRIPTEN_KEEPALIVE int tavrin_sound_row_number(int i) { return g_sound_rows[i].row; }
EMSCRIPTEN_KEEPALIVE int tavrin_sound_row_sync(int i) { return g_sound_rows[i].sync ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int tavrin_sound_offline_open(int fps)
{
    offline_music_close(g_sound_offline);
    int error = AUDIO_OK;
    g_sound_offline = offline_music_open_memory(g_sound_bytes.data(), g_sound_bytes.size(), fps, 1, &error);
    // A null clock with no error set still gets an error code, so 0 means a clock is open.
    return g_sound_offline == nullptr ? (error != AUDIO_OK ? error : AUDIO_ERROR_NOT_A_MODULE) : AUDIO_OK;
}

EMSCRIPTEN_KEEPALIVE void tavrin_sound_offline_step() { g_sound_offline_frame = offline_music_step(g_sound_offline); }
EMSCRIPTEN_KEEPALIVE int tavrin_sound_offline_order() { return g_sound_offline_frame.position.order; }
EMSCRIPTEN_KEEPALIVE int tavrin_sound_offline_row() { return g_sound_offline_frame.position.row; }
EMSCRIPTEN_KEEPALIVE int tavrin_sound_offline_sync() { return g_sound_offline_frame.sync ? 1 : 0; }
}
