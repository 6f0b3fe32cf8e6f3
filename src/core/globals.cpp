// Definitions of the shared state and the trigonometric table builder.
#include "core/globals.h"

#include <cmath>

#include "core/numeric.h"

bool g_color_mode = true;
Pixel* g_pcx_palette = nullptr;
Pixel* g_frame = nullptr;
int32_t* g_depth = nullptr;
Pixel* g_scratch = nullptr;

float g_sin[TRIG_STEPS];
float g_cos[TRIG_STEPS];
Fix16 g_sin_fx[TRIG_STEPS];
Fix16 g_cos_fx[TRIG_STEPS];

int32_t g_music_order = 0;
int32_t g_music_row = 0;

std::atomic<float> g_sync_flash{0.0f};
static_assert(std::atomic<float>::is_always_lock_free);

Cell g_cells[FRAME_SIZE];

void build_trig_tables()
{
    // 6.2831855f is 2 pi in single precision; the angle itself is a double, so the
    // quarter-turn entries miss by a hair: g_sin_fx[256] is 65535, not 65536.
    const double two_pi_f = static_cast<double>(6.2831855f);
    for (int i = 0; i < TRIG_STEPS; ++i) {
        double a = i * two_pi_f / 1024;
        double s = std::sin(a);
        double c = std::cos(a);
        g_sin[i] = static_cast<float>(s);
        g_cos[i] = static_cast<float>(c);
        g_sin_fx[i] = trunc_i32(s * FIX16_ONE);
        g_cos_fx[i] = trunc_i32(c * FIX16_ONE);
    }
}
