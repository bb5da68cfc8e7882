/*
 * Builds the system tray from one table that pairs each menu item with its identifier and three
 * labels. choose_tray_labels picks a label column from the desktop's first preferred language,
 * tray_menu turns the table into menu items, and build_tray replaces any existing tray with one
 * carrying that menu and an icon. TrayHandlers goes the other way: it looks a clicked identifier
 * up in the same table and runs the matching action on Visibility or the quit path. The table's
 * ids are the only link between what is shown and what is run.
 */
#include "lib/tray.h"

#include <algorithm>
#include <cctype>

#include "app/window/quit.h"
#include "util/log.h"

namespace kelo {

namespace {

// The tray menu's items, each declared once: its identifier and its label in each language.
enum class TrayItem { new_window, hide, show, quit };

struct TrayItemText {
    TrayItem item;
    const char* id;
    const char* english;
    const char* simplified_chinese;
    const char* traditional_chinese;
};

// Table order is menu order. on_menu_item takes the first entry whose id matches.
constexpr TrayItemText kTrayItems[] = {
    {TrayItem::new_window, "tray_new_window", "New Window", "新建窗口", "新增視窗"},
    {TrayItem::hide, "hide_app", "Hide", "隐藏", "隱藏"},
    {TrayItem::show, "show_app", "Show", "显示", "顯示"},
    {TrayItem::quit, "quit", "Quit", "退出", "結束"},
};

}  // namespace

TrayLabels choose_tray_labels(const std::vector<std::string>& preferred_languages) {
    if (preferred_languages.empty()) return TrayLabels::english;
    // Splits the tag at '-', '_', '.' and '@' and lowercases ASCII letters only. For example,
    // "zh_Hant-HK" gives zh, hant, hk, and "zh_CN.UTF-8" gives zh, cn, utf, 8. The single starting
    // empty piece catches text before the first separator.
    std::vector<std::string> pieces(1);
    for (const unsigned char c : preferred_languages.front()) {
        if (c == '-' || c == '_' || c == '.' || c == '@') pieces.emplace_back();
        else pieces.back() += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    }
    // Only a first piece of exactly "zh" (in any case) counts, so "zho", "en-TW" or an empty tag
    // gives English.
    if (pieces.front() != "zh") return TrayLabels::english;
    // Any later piece naming Hant, Taiwan, Hong Kong or Macau picks traditional labels. Plain "zh"
    // or "zh-CN" falls through to simplified.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i] == "hant" || pieces[i] == "tw" || pieces[i] == "hk" || pieces[i] == "mo")
            return TrayLabels::traditional_chinese;
    return TrayLabels::simplified_chinese;
}

std::vector<TrayMenuItem> tray_menu(TrayLabels labels, bool multi_window) {
    std::vector<TrayMenuItem> items;
    for (const TrayItemText& text : kTrayItems) {
        // Without multi-window support there is nothing for New Window to do, so it is left out.
        if (text.item == TrayItem::new_window && !multi_window) continue;
        // Any labels value other than the two Chinese ones reads the English column.
        items.push_back({text.id, labels == TrayLabels::simplified_chinese    ? text.simplified_chinese
                                  : labels == TrayLabels::traditional_chinese ? text.traditional_chinese
                                                                              : text.english});
    }
    return items;
}

Status build_tray(const Desktop& desktop, const KeloConfig& config, const std::string& title, TrayEvents events) {
    StatusArea& area = desktop.status_area;
    TrayPlan plan{.id = kTrayId, .title = title,
                  .menu = tray_menu(choose_tray_labels(desktop.services.preferred_languages()), config.multi_window)};
    // Removing first lets a rebuild replace the tray instead of adding a second one under the same
    // id.
    area.remove_tray(kTrayId);
    // Icon fallback chain: the configured file, then the default window icon. If neither yields an
    // image, the tray is still created without one.
    if (!config.system_tray_path.empty()) plan.image = area.load_tray_image(config.system_tray_path);
    if (!plan.image) plan.image = area.default_window_icon();
    if (!plan.image) log_line("No tray icon available; tray will build without an icon.");
    return area.create_tray(plan, std::move(events));
}

TrayHandlers::TrayHandlers(Desktop desktop, Visibility& visibility, bool fullscreen,
                           std::function<void()> open_new_window)
    : desktop_(desktop), visibility_(visibility), fullscreen_(fullscreen), open_new_window_(std::move(open_new_window)) {}

void TrayHandlers::on_menu_item(const std::string& id) {
    const auto found = std::find_if(std::begin(kTrayItems), std::end(kTrayItems),
                                    [&id](const TrayItemText& text) { return text.id == id; });
    // Unknown ids are ignored.
    if (found == std::end(kTrayItems)) return;
    switch (found->item) {
        case TrayItem::new_window: return open_new_window_();
        case TrayItem::hide:
            // Setting the flag first stops a pending startup or fallback reveal from undoing the
            // user's choice.
            visibility_.mark_user_decided();
            return visibility_.hide_all();
        case TrayItem::show:
            visibility_.mark_user_decided();
            return visibility_.show_all();
        case TrayItem::quit: return quit_when_pages_agree(desktop_.windows, desktop_.loop, fullscreen_);
    }
}

void TrayHandlers::on_icon_event(const TrayIconEvent& event) {
    using Event = TrayIconEvent;
    // Only a left-button release counts, so each click toggles once. The press and other buttons
    // do nothing.
    if (event.kind != Event::Kind::click || event.button != Event::Button::left || event.state != Event::ButtonState::up)
        return;
    visibility_.mark_user_decided();
    visibility_.toggle();
}

}  // namespace kelo
