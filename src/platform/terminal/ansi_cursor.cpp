// Cursor moves: the shortest escape sequences that place the cursor.
#include "platform/terminal/ansi_cursor.h"

int digit_count(unsigned v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

char* put_number(char* p, unsigned v)
{
    int n = digit_count(v);
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + n;
}

// Cursor to 1-based row and column; column 1 is left out (its default).
char* put_cursor(char* p, unsigned row, unsigned col)
{
    *p++ = '\x1b';
    *p++ = '[';
    p = put_number(p, row);
    if (col != 1) {
        *p++ = ';';
        p = put_number(p, col);
    }
    *p++ = 'H';
    return p;
}

int cursor_len(unsigned row, unsigned col)
{
    return 3 + digit_count(row) + (col != 1 ? 1 + digit_count(col) : 0);
}

// Cursor n columns right: ESC[C for one.
char* put_forward(char* p, unsigned n)
{
    *p++ = '\x1b';
    *p++ = '[';
    if (n != 1) {
        p = put_number(p, n);
    }
    *p++ = 'C';
    return p;
}

int forward_len(unsigned n)
{
    return n == 0 ? 0 : n == 1 ? 3 : 3 + digit_count(n);
}

// Moves down from a known row to a later one: CR, a line feed per row (the
// tty may add a CR to each, so each counts two) and a move right, where that
// is shorter than placing the cursor. CR also ends a pending wrap after the
// last column.
char* move_down(char* p, int rows_down, unsigned row, unsigned col)
{
    const int relative = 1 + 2 * rows_down + forward_len(col - 1);
    if (relative >= cursor_len(row, col)) {
        return put_cursor(p, row, col);
    }
    *p++ = '\r';
    for (int i = 0; i < rows_down; ++i) {
        *p++ = '\n';
    }
    return col > 1 ? put_forward(p, col - 1) : p;
}

