#pragma once
// Switches the process to a locale with a decimal comma (de_DE.UTF-8) for one scope and back
// afterwards. The build compiles the locale into its own tree (tests/CMakeLists.txt); a system
// locale of that name serves as well. Check Error(): a test that cannot switch must fail rather
// than pass without having checked anything.
#include <clocale>
#include <cstdlib>
#include <string>

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    saved_ = previous ? previous : "C";
#ifdef JELLYRUN_TEST_LOCPATH
    if (const char* old = std::getenv("LOCPATH")) oldLocpath_ = old, hadLocpath_ = true;
    setenv("LOCPATH", JELLYRUN_TEST_LOCPATH, 1);
#endif
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      error_ = "cannot switch to the de_DE.UTF-8 locale: install the \"locales\" package (scripts/setup) and rebuild";
    } else if (std::string(std::localeconv()->decimal_point) != ",") {
      error_ = "the de_DE.UTF-8 locale does not have a decimal comma";
    }
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
#ifdef JELLYRUN_TEST_LOCPATH
    if (hadLocpath_)
      setenv("LOCPATH", oldLocpath_.c_str(), 1);
    else
      unsetenv("LOCPATH");
#endif
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // Empty once the locale is in effect.
  const std::string& Error() const { return error_; }

 private:
  std::string saved_, error_, oldLocpath_;
  bool hadLocpath_ = false;
};
