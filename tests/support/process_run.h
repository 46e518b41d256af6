// Running a built program as a process for the end-to-end tests: in a given folder,
// with extra environment variables (a null value removes one), stdin from /dev/null,
// stdout and stderr caught, and a time limit after which it is killed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

struct ProcessResultC {
  int exit_code = -1000;  // the exit status, or -1000 when it did not exit by itself
  bool timed_out = false;
  std::string out;
  std::string err;
};

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Starts program in folder without waiting; finish_process waits for it. The process
// id, or -1 when it could not start. before_exec runs in the child just before the
// program starts (a limit to set, a signal to ignore).
inline pid_t start_process(const std::filesystem::path& folder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::optional<std::string>>& env,
                           void (*before_exec)() = nullptr) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : env) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : variables) {
    env_texts.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& text : env_texts) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const std::filesystem::path out_path = folder / ".stdout";
  const std::filesystem::path err_path = folder / ".stderr";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) {
      _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (before_exec != nullptr) {
      before_exec();
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// Waits for a started process (killing it after limit) and takes what it wrote.
inline ProcessResultC finish_process(const std::filesystem::path& folder, pid_t child,
                                     std::chrono::seconds limit = std::chrono::seconds(60)) {
  const std::filesystem::path out_path = folder / ".stdout";
  const std::filesystem::path err_path = folder / ".stderr";
  ProcessResultC result;
  if (child < 0) {
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timed_out && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  result.out = read_text_file(out_path);
  result.err = read_text_file(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

inline ProcessResultC run_process(const std::filesystem::path& folder,
                                  const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::optional<std::string>>& env,
                                  std::chrono::seconds limit = std::chrono::seconds(60)) {
  return finish_process(folder, start_process(folder, program, arguments, env), limit);
}

// The environment of a run that needs no display, no sound card and no person.
inline std::map<std::string, std::optional<std::string>> headless_env() {
  return {{"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"KORV_HEADLESS", "1"},
          {"KORV_SETUP", std::nullopt},
          {"KORV_DEBUG", std::nullopt}};
}

}  // namespace e2e
