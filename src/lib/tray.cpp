#include "lib/tray.h"

#include <cctype>

#include "app/window/quit.h"
#include "util/log.h"

namespace kelo {

namespace {

struct LabelSet {
    const char* new_window;
    const char* hide;
    const char* show;
    const char* quit;
};

constexpr LabelSet kEnglish{"New Window", "Hide", "Show", "Quit"};
constexpr LabelSet kSimplified{"新建窗口", "隐藏", "显示", "退出"};
constexpr LabelSet kTraditional{"新增視窗", "隱藏", "顯示", "結束"};

}  // namespace

TrayLabels choose_tray_labels(const std::vector<std::string>& preferred_languages) {
    if (preferred_languages.empty()) return TrayLabels::english;
    std::vector<std::string> pieces(1);
    for (const unsigned char c : preferred_languages.front()) {
        if (c == '-' || c == '_' || c == '.' || c == '@') pieces.emplace_back();
        else pieces.back() += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    }
    if (pieces.front() != "zh") return TrayLabels::english;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i] == "hant" || pieces[i] == "tw" || pieces[i] == "hk" || pieces[i] == "mo")
            return TrayLabels::traditional_chinese;
    return TrayLabels::simplified_chinese;
}

std::vector<TrayMenuItem> tray_menu(TrayLabels labels, bool multi_window) {
    const LabelSet& set = labels == TrayLabels::simplified_chinese    ? kSimplified
                          : labels == TrayLabels::traditional_chinese ? kTraditional
                                                                      : kEnglish;
    std::vector<TrayMenuItem> items;
    if (multi_window) items.push_back({"tray_new_window", set.new_window});
    items.push_back({"hide_app", set.hide});
    items.push_back({"show_app", set.show});
    items.push_back({"quit", set.quit});
    return items;
}

Status build_tray(const Desktop& desktop, const KeloConfig& config, const std::string& title, TrayEvents events) {
    StatusArea& area = desktop.status_area;
    TrayPlan plan{.id = kTrayId, .title = title,
                  .menu = tray_menu(choose_tray_labels(desktop.services.preferred_languages()), config.multi_window)};
    area.remove_tray(kTrayId);
    if (!config.system_tray_path.empty()) plan.image = area.load_tray_image(config.system_tray_path);
    if (!plan.image) plan.image = area.default_window_icon();
    if (!plan.image) log_line("No tray icon available; tray will build without an icon.");
    return area.create_tray(plan, std::move(events));
}

TrayHandlers::TrayHandlers(Desktop desktop, Visibility& visibility, bool fullscreen,
                           std::function<void()> open_new_window)
    : desktop_(desktop), visibility_(visibility), fullscreen_(fullscreen), open_new_window_(std::move(open_new_window)) {}

void TrayHandlers::on_menu_item(const std::string& id) {
    if (id == "tray_new_window") {
        open_new_window_();
    } else if (id == "hide_app") {
        visibility_.mark_user_decided();
        visibility_.hide_all();
    } else if (id == "show_app") {
        visibility_.mark_user_decided();
        visibility_.show_all();
    } else if (id == "quit") {
        quit_saving_window_state(desktop_.windows, desktop_.loop, fullscreen_);
    }
}

void TrayHandlers::on_icon_event(const TrayIconEvent& event) {
    using Event = TrayIconEvent;
    if (event.kind != Event::Kind::click || event.button != Event::Button::left || event.state != Event::ButtonState::up)
        return;
    visibility_.mark_user_decided();
    visibility_.toggle();
}

}  // namespace kelo
