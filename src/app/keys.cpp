/*
 * Turns one key event into a change of App: handle_key looks for suspend, then the main screen's
 * commands, then Ctrl+C, and otherwise hands the key to the handler of the open mode. The open
 * screen is the alternative held by app.mode, and handlers get references into it, so whatever is
 * still needed must be taken out before app.mode is assigned. Changes to hosts go through the
 * editing functions, which save and rebuild the schedule. Work such as suspending or starting an
 * update goes through callbacks in KeyContext, which are tested before use because they may be
 * empty.
 */
#include "app/keys.h"

#include <algorithm>

#include "app/editing.h"
#include "app/line_keys.h"
#include "model/outage_list.h"
#include "model/view.h"
#include "platform/paths.h"
#include "storage/host_csv.h"
#include "text/utf8.h"
#include "ui/help_view.h"
#include "ui/key_table.h"

namespace hostlark {
namespace {

using term::KeyCode;
using term::KeyEvent;

// Compares the text exactly and ignores the modifiers, so "c" also matches Ctrl+C; is_ctrl_c adds
// that check.
bool is_char(const KeyEvent& k, std::string_view c) {
    return k.code == KeyCode::Char && k.text == c;
}
bool is_any_char(const KeyEvent& k, std::string_view a, std::string_view b) {
    return is_char(k, a) || is_char(k, b);
}
bool is_ctrl_c(const KeyEvent& k) {
    return is_char(k, "c") && k.modifiers.control;
}
// Refuses in turn without a portable directory and without a known new version, each with a
// status, and silently while an update is under way.
void start_update(App& app, KeyContext& ctx) {
    if (!ctx.portable_dir || !ctx.portable_dir()) {
        app.status = StatusMessage{"Update", "update only works in portable mode", false};
        return;
    }
    if (!app.available_version) {
        app.status = StatusMessage{"Update", "no update available", false};
        return;
    }
    bool running = std::holds_alternative<update::Checking>(app.update_state) ||
                   std::holds_alternative<update::Downloading>(app.update_state) ||
                   std::holds_alternative<update::Installing>(app.update_state);
    if (running) return;
    // Set before the callback, so that a second press finds the update running and does not start
    // another.
    app.update_state = update::Checking{};
    if (ctx.start_update) ctx.start_update(ctx.sender, *app.available_version);
}

// Does nothing when visible_selection finds no row. The view opens on the range last used, which
// history_key stores in app.history_range.
void open_history(App& app) {
    if (auto shown = visible_selection(app)) app.mode = mode::History{*shown, app.history_range};
}

void open_edit_form(App& app) {
    if (auto shown = visible_selection(app)) {
        const HostState& h = app.host_states[*shown];
        // The name is held twice: the form's can be typed over, while the first still tells
        // edit_host which host to change.
        app.mode = mode::EditHost{
            h.name,
            HostForm{h.name, std::to_string(h.interval_m), h.group, h.alias.value_or(""), 0, {}}};
    }
}

// Starts the cursor on the active filter; a filter that is not among the groups leaves it on the
// first entry.
void open_group_filter(App& app) {
    mode::GroupFilter picker{group_list(app.host_states), 0};
    if (app.group_filter) {
        auto it = std::find(picker.groups.begin(), picker.groups.end(), *app.group_filter);
        if (it != picker.groups.end())
            picker.cursor = static_cast<std::size_t>(it - picker.groups.begin());
    }
    app.mode = std::move(picker);
}

// A page moves by the rows the table showed, less one, so that a row of the last page stays in
// sight; before the first frame, by one.
// The test alert goes out through whatever is on; the box says where to look, or that nothing
// would carry it.
void send_test_alert(App& app, KeyContext& ctx) {
    const AlertSettings& alerts = app.config.alerts;
    if (!ctx.test_alert) {
        app.status = StatusMessage{"Alerts", "alerts are not running", true};
        return;
    }
    // Sent even with no channel on; the settings only choose what the status says afterwards.
    ctx.test_alert();
    if (!alerts.bell && !alerts.desktop && alerts.command.empty())
        app.status = StatusMessage{"Alerts",
                                   "no alert channel is on: alert_bell, alert_desktop or "
                                   "alert_command in the configuration turns one on",
                                   true};
    else
        app.status =
            StatusMessage{"Alerts", "test alert sent; l lists what each channel did", false};
}

// A table of 10 rows pages by 9; 0 or 1 gives 1, so the key still moves. The result is signed
// because PageUp negates it.
long page_rows(const App& app) {
    return app.table_page > 1 ? static_cast<long>(app.table_page) - 1 : 1;
}

// True asks to quit. A key the table does not know changes nothing.
bool normal_key(App& app, const KeyEvent& k, KeyContext& ctx) {
    // Esc on the main screen takes back the search, the filter a user is most likely to forget.
    if (k.code == KeyCode::Esc && k.modifiers == term::Modifiers{}) {
        app.text_filter.clear();
        return false;
    }
    const auto command = ui::action_for(ui::main_keys(), k);
    if (!command) return false;
    using ui::Command;
    switch (*command) {
        case Command::SelectUp:
            select_previous(app);
            break;
        case Command::SelectDown:
            select_next(app);
            break;
        case Command::PageUp:
            move_selection_by(app, -page_rows(app));
            break;
        case Command::PageDown:
            move_selection_by(app, page_rows(app));
            break;
        case Command::First:
            // One more than the host count, -11 with 10 hosts, reaches the top from any row;
            // stopping at the edge is left to move_selection_by.
            move_selection_by(app, -static_cast<long>(app.host_states.size()) - 1);
            break;
        case Command::Last:
            move_selection_by(app, static_cast<long>(app.host_states.size()) + 1);
            break;
        case Command::History:
            open_history(app);
            break;
        case Command::Add:
            app.mode = mode::AddHost{};
            break;
        case Command::Edit:
            open_edit_form(app);
            break;
        case Command::Delete:
            if (visible_selection(app)) app.mode = mode::ConfirmDelete{};
            break;
        case Command::Search:
            app.mode = mode::Search{};
            break;
        case Command::FilterGroup:
            open_group_filter(app);
            break;
        case Command::Grouped:
            app.grouped = !app.grouped;
            break;
        case Command::Sort:
            // The picker opens on the sort in use, as the enum's values serve as its row indexes.
            app.mode = mode::SortPicker{static_cast<unsigned>(app.sort_mode)};
            break;
        case Command::DownBox:
            app.show_down_box = !app.show_down_box;
            break;
        case Command::LatencyFigures:
            app.latency_figures = next_latency_figures(app.latency_figures);
            break;
        case Command::Mute:
            toggle_mute(app, ctx.schedule, ctx.paths);
            break;
        case Command::TestAlert:
            send_test_alert(app, ctx);
            break;
        case Command::Events:
            app.mode = mode::Events{};
            break;
        case Command::Outages:
            app.mode = mode::Outages{.group = app.group_filter};
            break;
        case Command::Theme:
            // An empty theme list would make this a division by zero. With 3 themes, index 2 goes
            // on to 0.
            if (!app.themes.empty()) app.theme_index = (app.theme_index + 1) % app.themes.size();
            break;
        case Command::Import:
            app.mode = mode::ImportCsv{platform::path_to_utf8(ctx.paths.hosts_csv_path)};
            break;
        // Proposes the profile directory, or the current one when the callback is absent or finds
        // none.
        case Command::Export: {
            auto dir = ctx.profile_dir ? ctx.profile_dir() : std::nullopt;
            app.mode = mode::ExportCsv{dir ? platform::path_to_utf8(*dir) : std::string(".")};
            break;
        }
        case Command::Update:
            start_update(app, ctx);
            break;
        case Command::Help:
            app.mode = mode::Help{};
            break;
        case Command::Suspend:  // taken before any screen's keys
            break;
        case Command::Quit:
            return true;
    }
    return false;
}

// The numbers are the stops of form_key's focus ring; 0, the name, falls to the default so that
// any value yields a reference.
std::string& focused_text(HostForm& form) {
    switch (form.focus) {
        case 1:
            return form.interval;
        case 2:
            return form.group;
        case 3:
            return form.alias;
        default:
            return form.name;
    }
}

// Shared by the add and edit forms.
enum class FormResult { Stay, Submit, Cancel };
// Moves within the form or edits its text, but leaves submitting and cancelling to handle_key,
// which does the checks and changes the mode.
FormResult form_key(HostForm& form, const KeyEvent& k) {
    switch (k.code) {
        case KeyCode::Tab:
        case KeyCode::Down:
            form.focus = (form.focus + 1) % 4;
            // A position in the old field may lie beyond the end of the new one's text.
            form.cursor = CURSOR_AT_END;
            return FormResult::Stay;
        case KeyCode::BackTab:
        case KeyCode::Up:
            // Adding 3 modulo 4 is one step back without going below zero: 0 gives 3 and 2 gives
            // 1.
            form.focus = (form.focus + 3) % 4;
            form.cursor = CURSOR_AT_END;
            return FormResult::Stay;
        case KeyCode::Enter:
            return FormResult::Submit;
        case KeyCode::Esc:
            return FormResult::Cancel;
        default:
            edit_line(focused_text(form), form.cursor, k);
            return FormResult::Stay;
    }
}

// A form that cannot be saved stays open with what was typed and says why.
bool refused(const App& app, HostForm& form, const std::string* editing = nullptr) {
    // Overwrites the error of an earlier try, and clears it once the form can be saved.
    form.error = form_problem(form, app.config, editing);
    return form.error.has_value();
}

// Shared by the import and export prompts: the trimmed text on Enter, if any.
enum class PromptResult { Stay, Close, Submit };
PromptResult prompt_key(std::string& text, std::size_t& cursor, const KeyEvent& k) {
    switch (k.code) {
        case KeyCode::Enter:
            // Blank text closes as Esc does. The text is only tested here, so callers trim it
            // again before using it as a path.
            return trim(text).empty() ? PromptResult::Close : PromptResult::Submit;
        case KeyCode::Esc:
            return PromptResult::Close;
        default:
            edit_line(text, cursor, k);
            return PromptResult::Stay;
    }
}

// The arrows only move the cursor, wrapping at both ends; the sort itself changes on Enter, or at
// once on a digit.
void sort_picker_key(App& app, mode::SortPicker& p, const KeyEvent& k) {
    if (k.code == KeyCode::Up) {
        p.cursor = p.cursor == 0 ? SORT_MODE_COUNT - 1 : p.cursor - 1;
    } else if (k.code == KeyCode::Down) {
        p.cursor = (p.cursor + 1) % SORT_MODE_COUNT;
    } else if (k.code == KeyCode::Enter) {
        app.sort_mode = static_cast<SortMode>(p.cursor);
        app.mode = mode::Normal{};
    } else if (k.code == KeyCode::Char && k.text.size() == 1 && k.text[0] >= '1' &&
               k.text[0] < '1' + SORT_MODE_COUNT) {
        // '3' lies 2 after '1' and so picks the mode with value 2; the range check keeps the cast
        // below SORT_MODE_COUNT.
        app.sort_mode = static_cast<SortMode>(k.text[0] - '1');
        app.mode = mode::Normal{};
    } else if (is_char(k, "q") || k.code == KeyCode::Esc) {
        app.mode = mode::Normal{};
    }
}

void group_filter_key(App& app, mode::GroupFilter& p, const KeyEvent& k) {
    // With no groups the remainder would divide by zero, so both arrows then put the cursor at 0.
    const std::size_t n = p.groups.size();
    if (k.code == KeyCode::Up) {
        p.cursor = n == 0 ? 0 : (p.cursor == 0 ? n - 1 : p.cursor - 1);
    } else if (k.code == KeyCode::Down) {
        p.cursor = n == 0 ? 0 : (p.cursor + 1) % n;
    } else if (k.code == KeyCode::Enter) {
        // With no groups, Enter closes the picker and leaves the filter as it was. The name is
        // copied before app.mode is replaced, which destroys `p`.
        if (p.cursor < n) app.group_filter = p.groups[p.cursor];
        app.mode = mode::Normal{};
    } else if (is_ctrl_c(k)) {
        app.mode = mode::Normal{};
    } else if (is_char(k, " ") || k.code == KeyCode::Esc) {
        // Leaving the picker this way removes the filter; it does not keep the one that was
        // active.
        app.group_filter.reset();
        app.mode = mode::Normal{};
    }
}

void history_key(App& app, mode::History& h, const KeyEvent& k) {
    const auto command = ui::action_for(ui::history_keys(), k);
    if (!command) return;
    switch (*command) {
        case ui::HistoryCommand::Earlier:
            h.range = previous_range(h.range);
            // Stored in App as well, so that the next history view opens on this range.
            app.history_range = h.range;
            break;
        case ui::HistoryCommand::Later:
            h.range = next_range(h.range);
            app.history_range = h.range;
            break;
        case ui::HistoryCommand::Now:
            // Frees the window from the moment it was tied to; the range stays as chosen.
            h.anchor.reset();
            break;
        case ui::HistoryCommand::Outages:
            // The view knows its host by index and the list by name, so the index is checked
            // before the lookup. The list carries a copy of the view to return to.
            if (h.host_index < app.host_states.size())
                app.mode = mode::Outages{.host = app.host_states[h.host_index].name, .back = h};
            break;
        case ui::HistoryCommand::Close:
            app.mode = mode::Normal{};
            break;
        case ui::HistoryCommand::Help:
            app.mode = mode::Help{0, h};
            break;
    }
}

// A list over the screen scrolls by lines, `page` at a time; the frame keeps the scroll
// within what there is to show, so `last` only needs to be far enough. False for the key that
// closes it.
bool scroll_list(std::size_t& scroll, ui::HelpCommand command, std::size_t page, std::size_t last) {
    // The steps up stop at 0, since an unsigned scroll would wrap: with a page of 10, 25 goes to
    // 15 and 4 goes to 0.
    switch (command) {
        case ui::HelpCommand::Up:
            scroll = scroll > 0 ? scroll - 1 : 0;
            break;
        case ui::HelpCommand::Down:
            ++scroll;
            break;
        case ui::HelpCommand::PageUp:
            scroll = scroll > page ? scroll - page : 0;
            break;
        case ui::HelpCommand::PageDown:
            scroll += page;
            break;
        case ui::HelpCommand::First:
            scroll = 0;
            break;
        case ui::HelpCommand::Last:
            scroll = last;
            break;
        case ui::HelpCommand::Close:
            return false;
    }
    return true;
}

// The same page as page_rows, unsigned for the scrolls and cursors of the lists.
std::size_t list_page(const App& app) {
    return app.table_page > 1 ? app.table_page - 1 : 1;
}

void help_key(App& app, mode::Help& help, const KeyEvent& k) {
    const auto command = ui::action_for(ui::help_keys(), k);
    // Unknown keys and scrolling both end here, so what follows runs for Close alone.
    if (!command || scroll_list(help.scroll, *command, list_page(app), ui::help_line_count()))
        return;
    if (help.back)
        app.mode = *help.back;
    else
        app.mode = mode::Normal{};
}

// The events list scrolls as the help does; its own key closes it too.
void events_key(App& app, mode::Events& events, const KeyEvent& k) {
    const auto command = ui::action_for(ui::help_keys(), k);
    // The list's own key is looked up in the main table first, so it closes the list whatever the
    // help table makes of that key.
    if (ui::action_for(ui::main_keys(), k) == ui::Command::Events ||
        (command && !scroll_list(events.scroll, *command, list_page(app), app.alert_events.size())))
        app.mode = mode::Normal{};
}

void close_outages(App& app, const mode::Outages& list) {
    if (list.back)
        app.mode = *list.back;
    else
        app.mode = mode::Normal{};
}

void outages_key(App& app, mode::Outages& list, const KeyEvent& k, KeyContext& ctx) {
    const auto command = ui::action_for(ui::outage_keys(), k);
    if (!command) return;
    // These pointers lead into `list`, so they must not be used once the list has been moved or
    // app.mode replaced. The cursor counts the rows shown, not all the entries.
    const std::vector<const OutageEntry*> shown = shown_outage_entries(list);
    // size() - 1 would wrap on an empty list; with 0 the cursor stays at 0.
    const std::size_t last = shown.empty() ? 0 : shown.size() - 1;
    using ui::OutageCommand;
    switch (*command) {
        case OutageCommand::Up:
            list.cursor = list.cursor > 0 ? list.cursor - 1 : 0;
            break;
        case OutageCommand::Down:
            list.cursor = std::min(list.cursor + 1, last);
            break;
        case OutageCommand::PageUp:
            list.cursor = list.cursor > list_page(app) ? list.cursor - list_page(app) : 0;
            break;
        case OutageCommand::PageDown:
            // The cursor is kept on a row: with 12 shown and a page of 9, row 5 goes to 11 and not
            // to 14.
            list.cursor = std::min(list.cursor + list_page(app), last);
            break;
        case OutageCommand::First:
            list.cursor = 0;
            break;
        case OutageCommand::Last:
            list.cursor = last;
            break;
        case OutageCommand::Open: {
            // Covers the empty list, where cursor 0 is not a row.
            if (list.cursor >= shown.size()) break;
            const OutageEntry& entry = *shown[list.cursor];
            const auto host =
                std::find_if(app.host_states.begin(), app.host_states.end(),
                             [&](const HostState& h) { return h.name == entry.host; });
            // The entry holds a name and the view needs an index; an outage of a host no longer in
            // the list opens nothing.
            if (host == app.host_states.end()) break;
            const auto now = std::chrono::floor<std::chrono::seconds>(ctx.now());
            app.mode = outage_history(
                entry.outage, static_cast<std::size_t>(host - app.host_states.begin()), now);
            break;
        }
        case OutageCommand::Group:
            list.group = next_outage_group(list.group, group_list(app.host_states));
            // Another group shows other rows, so the old position would point at an unrelated
            // outage.
            list.cursor = 0;
            break;
        case OutageCommand::Blips:
            list.blips = !list.blips;
            list.cursor = 0;
            break;
        case OutageCommand::Export: {
            auto dir = ctx.profile_dir ? ctx.profile_dir() : std::nullopt;
            // The list moves into the prompt, which hands it back when export_csv closes. The
            // prompt is built in full before the assignment destroys the mode that held the list.
            app.mode = mode::ExportCsv{dir ? platform::path_to_utf8(*dir) : std::string("."),
                                       CURSOR_AT_END, std::move(list)};
            break;
        }
        case OutageCommand::Close:
            close_outages(app, list);
            break;
    }
}

// Writes the hosts, or the outages the list shows, and says how it went; an outage export
// goes back to the list.
void export_csv(App& app, mode::ExportCsv prompt, bool submitted) {
    // `prompt` is a copy of its own, because the assignments below destroy the one in app.mode.
    const std::filesystem::path dir = platform::path_from_utf8(std::string(trim(prompt.directory)));
    if (prompt.outages)
        app.mode = std::move(*prompt.outages);
    else
        app.mode = mode::Normal{};
    // Tested after the mode is restored, so that a cancelled export also returns to where it came
    // from.
    if (!submitted) return;
    // The list now lives in app.mode, so the entries are read from there. Just the rows that its
    // group and blip choices show are written.
    std::vector<OutageEntry> entries;
    if (const auto* list = std::get_if<mode::Outages>(&app.mode))
        for (const OutageEntry* entry : shown_outage_entries(*list))
            entries.push_back(*entry);
    // `outages` still has a value after its contents were moved out, so it still tells which
    // export was asked for.
    auto written = prompt.outages ? export_outages_csv(outages_csv(entries), dir)
                                  : export_hosts_csv(app.config.hosts, dir);
    if (written)
        app.status =
            StatusMessage{"Export", "exported to " + platform::path_to_utf8(*written), false};
    else
        app.status = StatusMessage{"Export", "export failed: " + written.error().text, true};
}

// The search line filters as it is typed; Enter keeps the filter, Esc takes it back.
void search_key(App& app, mode::Search& search, const KeyEvent& k) {
    if (k.code == KeyCode::Enter) {
        app.mode = mode::Normal{};
    } else if (k.code == KeyCode::Esc) {
        app.text_filter.clear();
        app.mode = mode::Normal{};
    } else if (k.code == KeyCode::Up) {
        // The up and down arrows stay with the table, so a host can be picked while the filter
        // text is still open.
        select_previous(app);
    } else if (k.code == KeyCode::Down) {
        select_next(app);
    } else {
        edit_line(app.text_filter, search.cursor, k);
    }
}

void confirm_delete_key(App& app, const KeyEvent& k, KeyContext& ctx) {
    if (is_any_char(k, "y", "Y")) {
        app.mode = mode::Normal{};
        // The selection is looked up again at the answer, not remembered from the question, and
        // without one nothing is deleted.
        if (visible_selection(app)) delete_selected(app, ctx.schedule, ctx.paths);
    } else if (is_any_char(k, "n", "N") || k.code == KeyCode::Esc) {
        app.mode = mode::Normal{};
    }
}

}  // namespace

// True only for the main screen's Quit command; a key in any other mode returns false. The order
// of the tests matters: suspend comes before the modes, and the main screen before the Ctrl+C
// test, which would otherwise take its quit key.
bool handle_key(App& app, const KeyEvent& k, KeyContext& ctx) {
    // Ctrl+Z suspends from any screen, as in every program a shell runs.
    if (ui::action_for(ui::main_keys(), k) == ui::Command::Suspend) {
        if (ctx.suspend) ctx.suspend();
        return false;
    }
    if (std::holds_alternative<mode::Normal>(app.mode)) return normal_key(app, k, ctx);
    // In a dialog Ctrl+C cancels it, as Esc does; only the main screen quits on it.
    if (is_ctrl_c(k)) {
        // The filter changes as it is typed, so cancelling a search has to clear it as well as
        // close the line.
        if (std::holds_alternative<mode::Search>(app.mode)) app.text_filter.clear();
        // Goes straight to the main screen, also from an export prompt opened over the outages,
        // where Esc returns to the list.
        app.mode = mode::Normal{};
        return false;
    }

    if (auto* add = std::get_if<mode::AddHost>(&app.mode)) {
        FormResult r = form_key(add->form, k);
        // The refusal is written into the form still held by app.mode, so returning here leaves it
        // open with its text.
        if (r == FormResult::Submit && refused(app, add->form)) return false;
        if (r == FormResult::Submit) {
            // Moved out first, because assigning app.mode destroys the form that `add` points to.
            HostForm form = std::move(add->form);
            app.mode = mode::Normal{};
            add_host(app, form, ctx.schedule, ctx.paths);
        } else if (r == FormResult::Cancel) {
            app.mode = mode::Normal{};
        }
    } else if (auto* edit = std::get_if<mode::EditHost>(&app.mode)) {
        FormResult r = form_key(edit->form, k);
        if (r == FormResult::Submit && refused(app, edit->form, &edit->old_name)) return false;
        if (r == FormResult::Submit) {
            // The old name goes out along with the form, since both live in the mode replaced
            // below.
            std::string old_name = std::move(edit->old_name);
            HostForm form = std::move(edit->form);
            app.mode = mode::Normal{};
            edit_host(app, old_name, form, ctx.schedule, ctx.paths);
        } else if (r == FormResult::Cancel) {
            app.mode = mode::Normal{};
        }
    } else if (auto* sort = std::get_if<mode::SortPicker>(&app.mode)) {
        sort_picker_key(app, *sort, k);
    } else if (auto* filter = std::get_if<mode::GroupFilter>(&app.mode)) {
        group_filter_key(app, *filter, k);
    } else if (auto* import = std::get_if<mode::ImportCsv>(&app.mode)) {
        PromptResult r = prompt_key(import->path, import->cursor, k);
        if (r != PromptResult::Stay) {
            // Copied before the mode changes, as trim reads the text held by the prompt.
            std::string path(trim(import->path));
            app.mode = mode::Normal{};
            if (r == PromptResult::Submit)
                import_hosts(app, platform::path_from_utf8(path), ctx.schedule, ctx.paths);
        }
    } else if (auto* exp = std::get_if<mode::ExportCsv>(&app.mode)) {
        PromptResult r = prompt_key(exp->directory, exp->cursor, k);
        if (r != PromptResult::Stay) export_csv(app, std::move(*exp), r == PromptResult::Submit);
    } else if (auto* hist = std::get_if<mode::History>(&app.mode)) {
        history_key(app, *hist, k);
    } else if (std::holds_alternative<mode::ConfirmDelete>(app.mode)) {
        confirm_delete_key(app, k, ctx);
    } else if (auto* help = std::get_if<mode::Help>(&app.mode)) {
        help_key(app, *help, k);
    } else if (auto* search = std::get_if<mode::Search>(&app.mode)) {
        search_key(app, *search, k);
    } else if (auto* events = std::get_if<mode::Events>(&app.mode)) {
        events_key(app, *events, k);
    } else if (auto* outages = std::get_if<mode::Outages>(&app.mode)) {
        outages_key(app, *outages, k, ctx);
    }
    return false;
}

}  // namespace hostlark
