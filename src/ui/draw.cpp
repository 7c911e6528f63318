#include "ui/draw.h"

#include "ui/dialogs.h"
#include "ui/events_view.h"
#include "ui/help_view.h"
#include "ui/history_view.h"
#include "ui/hotspots.h"
#include "ui/main_screen.h"
#include "ui/outages_view.h"

namespace hostlark {

FrameResult draw_screen(term::Buffer& frame, const App& app, const DrawContext& ctx) {
    // Below the smallest size only the notice shows: a dialog cut to a few cells would say
    // nothing and hide why the screen is empty.
    if (ui::screen_too_small(frame.area())) {
        ui::draw_too_small(frame, app.theme());
        return FrameResult{app.table_offset, app.table_page, 0};
    }
    FrameResult result;
    ui::TableFrame table = ui::draw_main_screen(frame, app, ctx);
    result.table_offset = table.offset;
    result.table_page = table.rows;
    std::vector<term::Rect> entries;
    if (const auto* history = std::get_if<mode::History>(&app.mode)) {
        ui::draw_history_view(frame, app, *history, ctx);
    } else if (const auto* help = std::get_if<mode::Help>(&app.mode)) {
        // Over the history view when it was opened there.
        if (help->back) ui::draw_history_view(frame, app, *help->back, ctx);
        result.help_scroll = ui::draw_help(frame, app, *help);
    } else if (const auto* events = std::get_if<mode::Events>(&app.mode)) {
        result.help_scroll = ui::draw_events(frame, app, *events);
    } else if (const auto* outages = std::get_if<mode::Outages>(&app.mode)) {
        // Over the history view when it was opened there.
        if (outages->back) ui::draw_history_view(frame, app, *outages->back, ctx);
        result.help_scroll = ui::draw_outages(frame, app, *outages);
    } else {
        entries = ui::draw_mode_dialog(frame, app);
    }
    ui::draw_status_dialog(frame, app);
    ui::draw_update_dialog(frame, app);

    // The table's rows take clicks only while nothing is drawn over them.
    const bool over_table = app.status || !std::holds_alternative<update::Idle>(app.update_state);
    if (!over_table && (std::holds_alternative<mode::Normal>(app.mode) ||
                        std::holds_alternative<mode::Search>(app.mode)))
        result.hotspots = std::move(table.host_rows);
    if (!over_table)
        for (std::size_t i = 0; i < entries.size(); ++i)
            result.hotspots.push_back(Hotspot{entries[i], click::PickEntry{i}});
    ui::add_hint_hotspots(frame, frame.area(), app.theme(), result.hotspots);
    return result;
}

}  // namespace hostlark
