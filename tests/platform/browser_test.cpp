// Opening the web page: the cutting rule for a browser command line, its words, and
// the programs really started (stand-ins for xdg-open and a browser that write down
// the arguments they were given).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/browser.h"

namespace {

namespace fs = std::filesystem;

TEST(BrowserCommand, CutsAtThePlaceholder) {
  const struct {
    const char* line;
    const char* kept;
  } cases[] = {
      // The quoted placeholder and everything after it goes.
      {R"("C:\Program Files\Browser\browser.exe" -nohome "%1" -extra)",
       R"("C:\Program Files\Browser\browser.exe" -nohome )"},
      // The quoted form wins even when a bare one comes first.
      {R"(browser %1 "%1")", "browser %1 "},
      // A bare placeholder.
      {"browser -url %1 -x", "browser -url "},
      // No placeholder: the whole line, the address is appended.
      {"browser --new-window", "browser --new-window"},
      // $BROWSER's own placeholder.
      {"firefox %s", "firefox "},
      {R"(firefox "%s")", "firefox "},
      {"", ""},
      {"%1", ""},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(korv::cut_browser_command(entry.line), entry.kept) << entry.line;
  }
}

TEST(BrowserCommand, SplitsIntoWordsWithQuotesGroupingBlanks) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"browser --new-window ", {"browser", "--new-window"}},
      {"  browser\t-a  -b", {"browser", "-a", "-b"}},
      {R"("/opt/my browser/run" -x)", {"/opt/my browser/run", "-x"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("")", {""}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(korv::split_command_words(entry.line), entry.words) << entry.line;
  }
}

class OpenInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("korv_browser_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "bin");
    fs::create_directories(folder_ / "my browser");
    old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", ((folder_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(folder_);
  }

  // A program that writes its arguments, one a line, to out and ends with status.
  void write_program(const fs::path& path, const fs::path& out, int status) {
    std::ofstream script(path);
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string() << "'\nexit " << status << "\n";
    script.close();
    fs::permissions(path, fs::perms::owner_all);
  }

  static std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) {
      result.push_back(line);
    }
    return result;
  }

  fs::path folder_;
  std::string old_path_;
};

// Blanks, quotes and shell syntax in an address reach the program as one argument and
// run nothing.
const std::string kHostileAddress = "https://x.example/a b;touch PWNED $(touch PWNED2) 'q\"";

TEST_F(OpenInBrowser, XdgOpenGetsTheAddressAsOneArgument) {
  write_program(folder_ / "bin" / "xdg-open", folder_ / "xdg.txt", 0);
  EXPECT_TRUE(korv::open_in_browser_and_wait(kHostileAddress, "never-run %s"));
  EXPECT_EQ(lines(folder_ / "xdg.txt"), std::vector<std::string>{kHostileAddress});
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists("PWNED2"));
}

TEST_F(OpenInBrowser, BrowserVariableIsTheFallback) {
  const fs::path browser = folder_ / "my browser" / "run";
  write_program(browser, folder_ / "browser.txt", 0);
  const std::string command = "\"" + browser.string() + "\" --new-window \"%1\" --ignored";
  // xdg-open fails to open it.
  write_program(folder_ / "bin" / "xdg-open", folder_ / "xdg.txt", 3);
  EXPECT_TRUE(korv::open_in_browser_and_wait(kHostileAddress, command));
  EXPECT_EQ(lines(folder_ / "browser.txt"),
            (std::vector<std::string>{"--new-window", kHostileAddress}));
  // xdg-open is not there at all.
  fs::remove(folder_ / "bin" / "xdg-open");
  fs::remove(folder_ / "browser.txt");
  EXPECT_TRUE(korv::open_in_browser_and_wait("https://x.example/", command));
  EXPECT_EQ(lines(folder_ / "browser.txt"),
            (std::vector<std::string>{"--new-window", "https://x.example/"}));
}

TEST_F(OpenInBrowser, FailsQuietlyWhenNothingCanOpenIt) {
  setenv("PATH", (folder_ / "bin").string().c_str(), 1);
  EXPECT_FALSE(korv::open_in_browser_and_wait("https://x.example/", ""));
  EXPECT_FALSE(korv::open_in_browser_and_wait("https://x.example/", "no-such-browser-here %s"));
  const fs::path browser = folder_ / "my browser" / "run";
  write_program(browser, folder_ / "browser.txt", 1);
  EXPECT_FALSE(korv::open_in_browser_and_wait("https://x.example/", "\"" + browser.string() + "\""));
  // An empty address starts nothing.
  write_program(folder_ / "bin" / "xdg-open", folder_ / "xdg.txt", 0);
  EXPECT_FALSE(korv::open_in_browser_and_wait("", ""));
  EXPECT_FALSE(fs::exists(folder_ / "xdg.txt"));
}

}  // namespace
