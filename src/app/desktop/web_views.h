#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/desktop/menu_model.h"
#include "util/cookie.h"
#include "util/error.h"

namespace kelo {

// The web view of each window, by the window's label, and the store they share.
class WebViews {
public:
    virtual ~WebViews() = default;

    virtual Result<std::string> current_url(const std::string& label) const = 0;
    virtual Status navigate(const std::string& label, const std::string& url) = 0;
    virtual Status reload(const std::string& label) = 0;
    // Steps the web view's own history; an error when it cannot.
    virtual Status step_history(const std::string& label, int step) = 0;
    virtual Status set_zoom(const std::string& label, double factor) = 0;
    // Scripts come from page_call (util/page_call.h), so what they carry is JSON.
    virtual Status evaluate_script(const std::string& label, const std::string& script) = 0;
    virtual void print(const std::string& label) = 0;
    virtual void run_editing_command(const std::string& label, EditingCommand command) = 0;
    // Every kind of stored data; `done` gets the outcome later, on the main thread.
    virtual void clear_browsing_data(const std::string& label, std::function<void(Status)> done) = 0;

    // The cookie store: the cookies it sends to `url`, or all of them. `done` runs later, on the main thread.
    virtual void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) = 0;
    virtual void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) = 0;
};

}  // namespace kelo
