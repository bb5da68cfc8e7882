#include "app/window/page_modules.h"

namespace kelo {

// Generated from src/page_scripts/, one per file in name order.
std::string_view page_module_1();
std::string_view page_module_2();
std::string_view page_module_3();
std::string_view page_module_4();
std::string_view page_module_5();
std::string_view page_module_6();
std::string_view page_module_7();
std::string_view page_module_8();
std::string_view page_module_9();
std::string_view page_module_10();
std::string_view page_module_11();

std::string_view page_module(int number) {
    static constexpr std::string_view (*modules[kPageModuleCount])() = {
        page_module_1, page_module_2, page_module_3, page_module_4, page_module_5,  page_module_6,
        page_module_7, page_module_8, page_module_9, page_module_10, page_module_11,
    };
    return number >= 1 && number <= kPageModuleCount ? modules[number - 1]() : std::string_view();
}

}  // namespace kelo
