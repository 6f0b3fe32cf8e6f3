// Cursor moves for the ANSI encoder: numbers as digits, CUP (column 1 left
// out), CUF, and CR LF down to a later row where that is shorter. Rows and
// columns 1-based; every function returns the end of what it wrote.
#pragma once

int digit_count(unsigned v);
char* put_number(char* p, unsigned v);
// Cursor to row and column.
char* put_cursor(char* p, unsigned row, unsigned col);
int cursor_len(unsigned row, unsigned col);
// Cursor n columns right (n >= 1).
char* put_forward(char* p, unsigned n);
int forward_len(unsigned n);  // 0 for n = 0
// From a known row rows_down rows up to (row, col): CR, LFs and a move
// right, or CUP, whichever is shorter.
char* move_down(char* p, int rows_down, unsigned row, unsigned col);
