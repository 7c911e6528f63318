/*
 * Gathers the app's current failure and notice texts as bold spans in the theme's down colour,
 * then puts them ahead of whatever the footer line already holds.
 */
#include "ui/footer_warnings.h"

#include <string>
#include <vector>

namespace hostlark::ui {

void prepend_footer_warnings(Line& footer, const App& app) {
    const Theme& theme = app.theme();
    std::vector<Span> warnings;
    auto warn = [&](const std::string& text) {
        warnings.push_back(Span{text, fg_bold(theme.down)});
        warnings.push_back(Span{"   ", {}});
    };
    if (app.save_failure) warn("changes not saved: " + *app.save_failure);
    if (app.config_notice) warn(*app.config_notice);
    if (app.log_backlog.failure) warn("outcomes not logged: " + *app.log_backlog.failure);
    if (app.rollup_failure) warn("history not kept: " + *app.rollup_failure);
    if (app.metrics_failure) warn(*app.metrics_failure);
    if (app.update_warning) warn(*app.update_warning);
    // Inserting the whole batch at once keeps the order of the checks above.
    footer.spans.insert(footer.spans.begin(), warnings.begin(), warnings.end());
}

}  // namespace hostlark::ui
