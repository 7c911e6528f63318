#include "ui/footer_warnings.h"

#include <string>
#include <vector>

namespace hostlark::ui {

void prepend_footer_warnings(Line& footer, const App& app) {
    const Theme& theme = app.theme();
    std::vector<Span> warnings;
    if (app.save_failure)
        warnings.push_back(Span{"changes not saved: " + *app.save_failure, fg_bold(theme.down)});
    if (app.update_warning) warnings.push_back(Span{*app.update_warning, fg_bold(theme.down)});
    for (auto it = warnings.rbegin(); it != warnings.rend(); ++it)
        footer.spans.insert(footer.spans.begin(), {*it, Span{"   ", {}}});
}

}  // namespace hostlark::ui
