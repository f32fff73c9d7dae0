// libvterm and the minimal state machine, the two yardsticks of the core
// throughput benchmark.
#include "bench/reference.h"

#include <algorithm>
#include <vector>

#include <vterm.h>

namespace bench {

uint64_t run_libvterm(std::string_view stream, int columns, int rows, std::size_t chunk_size, bool utf8)
{
    VTerm* vt = vterm_new(rows, columns);
    // The hosts of the 8-bit streams run with LANG=C: bytes are characters;
    // the UTF-8 stream's hosts run in a UTF-8 locale.
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    for (std::size_t at = 0; at < stream.size(); at += chunk_size) {
        std::size_t n = std::min(chunk_size, stream.size() - at);
        vterm_input_write(vt, stream.data() + at, n);
        vterm_screen_flush_damage(screen);
    }
    VTermScreenCell cell{};
    uint64_t sum = 0;
    for (int row = 0; row < rows; ++row) {
        VTermPos pos{row, 0};
        vterm_screen_get_cell(screen, pos, &cell);
        sum += cell.chars[0];
    }
    vterm_free(vt);
    return sum;
}

namespace {

// A grid whose rows are a ring: the row at screen line y is (top + y) % rows,
// so a scroll blanks one row and moves none.
struct t_ring_grid
{
    int columns, rows, top = 0, x = 0, y = 0;
    uint32_t attribute = 0x07u << 16;
    std::vector<uint32_t> cells; // code unit | attribute << 16
    uint32_t* line;              // the cursor's row

    t_ring_grid(int c, int r)
        : columns(c), rows(r), cells(std::size_t(c) * r, 0x20 | 0x07u << 16), line(cells.data())
    {}

    uint32_t* row(int screen_line) { return &cells[std::size_t((top + screen_line) % rows) * columns]; }
    void home()
    {
        x = y = 0;
        line = row(0);
    }
    void line_feed()
    {
        if (y + 1 < rows) {
            line = row(++y);
            return;
        }
        uint32_t* blank = row(0);
        for (int i = 0; i < columns; ++i)
            blank[i] = 0x20 | attribute;
        top = (top + 1) % rows;
        line = blank;
    }
    void put(uint8_t c)
    {
        if (x >= columns) {
            x = 0;
            line_feed();
        }
        line[x++] = c | attribute;
    }
};

} // namespace

uint64_t run_ceiling(std::string_view stream, int columns, int rows, std::size_t chunk_size)
{
    t_ring_grid grid(columns, rows);
    enum { ground, escape, csi } state = ground;
    int param = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk_size) {
        std::size_t end = std::min(stream.size(), at + chunk_size);
        for (std::size_t i = at; i < end; ++i) {
            auto c = uint8_t(stream[i]);
            switch (state) {
            case ground:
                if (c >= 0x20)
                    grid.put(c);
                else if (c == 0x1B)
                    state = escape;
                else if (c == 0x0A)
                    grid.line_feed();
                else if (c == 0x0D)
                    grid.x = 0;
                else if (c == 0x08 && grid.x > 0)
                    --grid.x;
                break;
            case escape:
                if (c == '[') {
                    state = csi;
                    param = 0;
                } else
                    state = ground;
                break;
            case csi:
                if (c >= '0' && c <= '9')
                    param = param * 10 + (c - '0');
                else if (c >= 0x40 && c <= 0x7E) {
                    if (c == 'm')
                        grid.attribute = uint32_t(param & 0xFF) << 16;
                    else if (c == 'H')
                        grid.home();
                    state = ground;
                } else if (c == ';')
                    param = 0;
                break;
            }
        }
    }
    uint64_t sum = 0;
    for (uint32_t cell : grid.cells)
        sum += cell & 0xFFFF;
    return sum;
}

} // namespace bench
