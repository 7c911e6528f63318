/*
 * Each message that is set goes in front of the footer's spans, bold in the down colour, with
 * three blanks after it.
 */
#include "ui/save_warning.h"

#include <string>

namespace hostlark::ui {

void prepend_save_warning(Line& footer, const App& app) {
    const Theme& theme = app.theme();
    if (app.config_notice)
        footer.spans.insert(footer.spans.begin(),
                            {Span{*app.config_notice, fg_bold(theme.down)}, Span{"   ", {}}});
    // Inserted last, so it stands before the notice above.
    if (app.save_failure)
        footer.spans.insert(footer.spans.begin(),
                            {Span{"changes not saved: " + *app.save_failure, fg_bold(theme.down)},
                             Span{"   ", {}}});
}

}  // namespace hostlark::ui
