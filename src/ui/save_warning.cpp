#include "ui/save_warning.h"

#include <string>

namespace hostlark::ui {

void prepend_save_warning(Line& footer, const App& app) {
    if (!app.save_failure) return;
    const Theme& theme = app.theme();
    footer.spans.insert(
        footer.spans.begin(),
        {Span{"changes not saved: " + *app.save_failure, fg_bold(theme.down)}, Span{"   ", {}}});
}

}  // namespace hostlark::ui
