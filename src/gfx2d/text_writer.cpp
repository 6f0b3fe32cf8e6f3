// Bitmap text writer (not drawn yet).
#include "gfx2d/text_writer.h"

Pixel* g_font = nullptr;
uint8_t* g_text = nullptr;
size_t g_text_size = 0;

void load_font() {}
void load_text() {}
void draw_text(const uint8_t*, int32_t, int32_t, Pixel*, float) {}
