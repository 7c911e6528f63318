/*
 * Builds the screens and edits that the frame writer is checked against, together with the number
 * of cells and erases expected of it. The cases in diff_cases start from a few base buffers;
 * edited copies one and changes the copy, so a case holds the frame before and the frame after.
 * RandomEdits changes a buffer in place instead, and its generator's seed decides the whole run.
 * garbage_screen gives the terminal model a start on which a cell left unwritten shows up.
 */
#pragma once

// Frames the frame writer's tests replay: a sample screen, edits of it that each reach one
// case of the writer, and random edits of the kinds screens make.

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "term/buffer.h"
#include "term/screen_model.h"

namespace hostlark::term {

inline constexpr Rgb RED{200, 30, 30};
inline constexpr Rgb GREEN{20, 180, 60};
inline constexpr Rgb BLUE{10, 20, 90};
inline constexpr Rgb WHITE{250, 250, 250};

// The columns and counts below are worked out for 24 by 5: clearing to the end of a row uses
// Rect{10, 0, 14, 1} because 10 + 14 = 24. Another size means working them out again.
inline constexpr Rect SCREEN{0, 0, 24, 5};

inline Buffer sample(Rect area = SCREEN) {
    Buffer b(area);
    b.set_style(Rect{area.x, area.y, area.width, 1}, bg(BLUE));
    // Takes columns 1 to 8 and leaves blue blanks from 9 on, which the erase to the end of this
    // row needs. The strings sit at fixed positions and do not follow area.x or area.y.
    b.set_string(1, 0, "hostlark", fg_bold(WHITE));
    // The wide characters fill columns 7-8 and 9-10, and "ok" follows at 12-13.
    b.set_string(0, 1, "web-01 \xE4\xB8\xAD\xE6\x96\x87 ok", fg(GREEN));
    // e + combining acute, then woman + ZWJ + laptop.
    b.set_string(0, 2, "e\xCC\x81 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB x", {});
    return b;
}

inline Buffer edited(Buffer b, const std::function<void(Buffer&)>& edit) {
    // b is a copy, so the base buffer stays as it was for the next case.
    edit(b);
    return b;
}

// What the terminal showed before an unknown or resized screen is redrawn.
inline ScreenModel garbage_screen(Rect area) {
    ScreenModel model(area);
    for (std::uint16_t y = area.y; y < area.bottom(); ++y)
        for (std::uint16_t x = area.x; x < area.right(); ++x)
            model.screen.cell(x, y) = Cell{"X", RED, GREEN, true};
    return model;
}

struct DiffCase {
    std::string name;
    Buffer previous;
    Buffer next;
    bool full;
    // A wide character counts once though it fills two columns, so "wide over two narrow" expects
    // 1.
    int cells_written;  // -1: not checked (full redraws)
    // A case that leaves this out expects no erase at all.
    int erases = 0;     // erase-character and erase-to-end sequences; -1: not checked
};

// A row as a table shows it: text in a few colours over a background, blanks between.
inline void table_row(Buffer& b, std::uint16_t y, Rgb background, Rgb text) {
    // Colours and bold go over the whole row first, so drawing on a row that was highlighted
    // before leaves nothing of the old highlight. "5ms" has an empty style and keeps the colours
    // set here.
    b.set_style(Rect{0, y, SCREEN.width, 1}, Style{text, background, false});
    b.set_string(1, y, "web-01", fg_bold(WHITE));
    b.set_string(12, y, "\xE2\x97\x8F UP", fg(GREEN));
    b.set_string(19, y, "5ms", {});
}

inline std::vector<DiffCase> diff_cases() {
    const Buffer base = sample();
    Buffer narrow(SCREEN);
    narrow.set_string(0, 3, "abcd", {});
    Buffer wide(SCREEN);
    wide.set_string(0, 3,
                    "a\xE4\xB8\xAD"
                    "d",
                    {});
    Buffer rows(SCREEN);
    for (std::uint16_t y = 0; y < 3; ++y)
        table_row(rows, y, y == 1 ? BLUE : Rgb{}, WHITE);
    Buffer wide_row = base;
    // Starts on the right half of the wide character at 9-10. Afterwards wide characters stand at
    // 10-11, 12-13 and 14-15, and x at 17; the cases that cut one in half take their columns from
    // this.
    wide_row.set_string(10, 1, "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD x", fg(GREEN));
    Buffer blue_screen(SCREEN);
    blue_screen.set_style(SCREEN, bg(BLUE));
    blue_screen.set_string(2, 2, "ok", fg(WHITE));
    return {
        {"first frame", Buffer{}, base, true, -1, -1},
        {"one changed cell", base,
         edited(base, [](Buffer& b) { b.set_string(4, 1, "9", fg(GREEN)); }), false, 1},
        {"colour only", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{1, 0, 4, 1}, fg(RED));
                }),
         false, 4},
        {"bold switched off", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{1, 0, 8, 1}, Style{{}, {}, false});
                }),
         false, 8},
        {"background back to default to the end of the row", base,
         edited(base,
                [](Buffer& b) {
                    // Columns 10 to 23 hold only blanks, so one erase to the end of the row does
                    // it without writing a cell.
                    b.reset_area(Rect{10, 0, 14, 1});
                }),
         false, 0, 1},
        {"a long blank run in a new background", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{2, 3, 12, 1}, bg(RED));
                    // Columns 14 to 19 do not change, so the erase has to stop after 13, and z is
                    // the single cell written.
                    b.set_string(20, 3, "z", {});
                }),
         false, 1, 1},
        {"a short blank run is written as spaces", base,
         edited(base,
                [](Buffer& b) {
                    // Two spaces take fewer bytes than an erase sequence, hence two cells and no
                    // erase.
                    b.set_style(Rect{2, 3, 2, 1}, bg(RED));
                }),
         false, 2, 0},
        {"only the foreground of blanks changes", base,
         edited(base,
                [](Buffer& b) {
                    // A blank shows no foreground, so there is nothing to send.
                    b.set_style(Rect{0, 4, 24, 1}, fg(RED));
                }),
         false, 0, 0},
        {"the highlight moves down a row", rows,
         edited(rows,
                [](Buffer& b) {
                    // The longest blank run in each changed row is columns 7 to 11, and the others
                    // are three at most, which fits one erase per row.
                    table_row(b, 1, Rgb{}, WHITE);
                    table_row(b, 2, BLUE, WHITE);
                }),
         false, -1, 2},
        {"wide characters erased into a background", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    // Runs from column 9 to the end of the row and takes in all three wide
                    // characters whole.
                    b.reset_area(Rect{9, 1, 15, 1});
                    b.set_style(Rect{9, 1, 15, 1}, bg(RED));
                }),
         false, 0, 1},
        {"a blank run ends on the left half of a wide character", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    // Ends at column 10, the left half of the character at 10-11, so the right
                    // half lies just outside the run.
                    b.reset_area(Rect{0, 1, 11, 1});
                    b.set_style(Rect{0, 1, 11, 1}, bg(RED));
                    b.set_string(20, 1, "q", {});
                }),
         false, -1, -1},
        {"a blank run starts on the right half of a wide character", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    // Starts at column 13, the right half of the character at 12-13.
                    b.reset_area(Rect{13, 1, 11, 1});
                    b.set_style(Rect{13, 1, 11, 1}, bg(RED));
                }),
         false, -1, -1},
        {"the last column, then the next row", base,
         edited(base,
                [](Buffer& b) {
                    // Fills columns 22 and 23. After a character in the last column terminals
                    // commonly hold the wrap back until the next one, so the move to row 2 cannot
                    // rest on an ordinary cursor position.
                    b.set_string(22, 1, "ab", fg(RED));
                    b.set_string(0, 2, "c", fg(RED));
                    b.set_string(23, 2, "d", fg(RED));
                    b.set_string(23, 3, "e", fg(RED));
                }),
         false, 5, 0},
        {"a wide character in the last two columns", base,
         edited(base,
                [](Buffer& b) {
                    b.set_string(22, 3, "\xE4\xB8\xAD", fg(RED));
                    // Ends in the bottom right corner, where a wrap would scroll the screen.
                    b.set_string(22, 4, "\xE4\xB8\xAD", fg(RED));
                }),
         false, 2, 0},
        {"a full redraw clears in the common background", Buffer{}, blue_screen, true, 2, 0},
        {"wide over two narrow", narrow, wide, false, 1},
        {"narrow back over a wide", wide, narrow, false, 2},
        {"narrow over the right half of a wide", wide,
         edited(wide, [](Buffer& b) { b.set_string(2, 3, "z", {}); }), false, 2},
        {"wide characters shift right", base,
         edited(base,
                [](Buffer& b) { b.set_string(7, 1, " \xE4\xB8\xAD\xE6\x96\x87", fg(GREEN)); }),
         false, 3},
        {"wide character keeps its text, changes colour", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{7, 1, 2, 1}, fg(RED));
                }),
         false, 1},
        {"combining mark added", narrow,
         edited(narrow, [](Buffer& b) { b.set_string(1, 3, "b\xCC\x81", {}); }), false, 1},
        {"cleared to blank", base, Buffer(SCREEN), false, -1, -1},
        {"full flag at the same size", base, base, true, -1, -1},
        {"shrink", base, sample(Rect{0, 0, 12, 3}), false, -1, -1},
        {"grow", sample(Rect{0, 0, 12, 3}), base, false, -1, -1},
    };
}

// Random edits of the kinds screens make: text with wide and combining characters (often
// against the right edge), colour changes, and blank runs in a background, which the writer
// erases or writes as spaces.
struct RandomEdits {
    std::mt19937 rng;
    // Gives 0 to n - 1, and n must be above 0. Plain modulo yields the same edits for a seed with
    // any standard library, which uniform_int_distribution does not promise.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // Makes at least one change and at most edits of them: with 6, pick gives 0 to 5 and the loop
    // runs one to six times. Positions come from SCREEN and not from b, so b has to be that size.
    void apply(Buffer& b, int edits) {
        // With the pieces of clusters that join across cells: a regional indicator, a pictograph
        // with ZWJ, a prepended mark.
        static const char* symbols[] = {"a",
                                        "Z",
                                        " ",
                                        "\xE4\xB8\xAD",
                                        "\xF0\x9F\x98\x80",
                                        "e\xCC\x81",
                                        "-",
                                        "\xF0\x9F\x87\xA9",
                                        "\xF0\x9F\x91\xA9\xE2\x80\x8D",
                                        "\xD8\x80"};
        const std::optional<Rgb> colours[] = {std::nullopt, RED, GREEN, BLUE};
        for (int edit = pick(edits); edit >= 0; --edit) {
            // Every third edit starts near the right edge.
            auto x = static_cast<std::uint16_t>(pick(3) == 0 ? SCREEN.width - 1 - pick(3)
                                                             : pick(SCREEN.width));
            auto y = static_cast<std::uint16_t>(pick(SCREEN.height));
            // May be 0, and x + span may pass the right edge, as 22 + 10 does, so empty and
            // overhanging runs are tried too.
            auto span = static_cast<std::uint16_t>(pick(SCREEN.width));
            Style style{colours[pick(4)], colours[pick(4)], pick(2) == 1};
            // Values 3 to 5 go to default, so about half of the edits write text.
            switch (pick(6)) {
                case 0:
                    b.set_style(Rect{x, y, static_cast<std::uint16_t>(pick(5)), 1}, style);
                    break;
                case 1:
                    // Emptied first, or old text would survive on the new background and the run
                    // would not be blank.
                    b.reset_area(Rect{x, y, span, 1});
                    b.set_style(Rect{x, y, span, 1}, Style{{}, colours[pick(4)], {}});
                    break;
                case 2:
                    b.set_string(x, y, std::string(span, ' '), style);
                    break;
                default: {
                    std::string text;
                    // Joins one to four symbols before they reach the buffer, so neighbours can
                    // merge: two regional indicators in a row form one flag. pick(10) has to match
                    // the length of symbols.
                    for (int n = pick(4); n >= 0; --n)
                        text += symbols[pick(10)];
                    b.set_string(x, y, text, style);
                }
            }
        }
    }
};

}  // namespace hostlark::term
