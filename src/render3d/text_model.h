// Text model files: one decimal integer per line (atoi rules), meshes with
// integer positions, optional texture coordinates (kept modulo 256) and
// triangle index lists. Layout: mesh count, header count, 5-line headers,
// then per mesh: V, V x (x, y, z), marker ("o..." -> V x (u, v), F, else the
// marker is F), F x (a, b, c), and after texture coordinates one unused line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "render3d/model.h"

constexpr int TEXT_LINE_BYTES = 100;  // 99 characters and a terminator per read

// atoi: leading blanks, optional sign, digits up to the first other character;
// no digits gives 0; values beyond the int32 range saturate.
int32_t parse_int_line(const char* line);

// Reads one line (at most 99 characters; a longer line comes in pieces) and
// returns its value. *ended, when given, says whether no line was left.
int32_t read_int_line(std::FILE* file, bool* ended = nullptr);

// Reads "data/" + name. A missing or malformed file is an asset error naming
// the line and leaves a model with no meshes. Keeps model.file as it was.
void load_text_model(Model& model, const char* name);
