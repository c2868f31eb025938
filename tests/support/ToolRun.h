#pragma once

// Runs tlvtool in a child process the way a user would, optionally as
// another user, under resource limits, inside a control group or with some
// system calls failing, and collects its exit status, output and peak memory.
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvor::test {

struct ToolRun {
    int Status = -1; // exit status, or -1 when killed by a signal
    int Signal = 0;  // the signal that ended it
    long PeakKiB = 0; // the most memory it held (resident set)
    std::string Out;
    std::string Err;
};

struct RunAs {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups;
};

// A system call that fails with `Error` without being made, as it would on
// a file system or a system that lacks it: always, or only when its
// argument `FlagsArgument` has one of the bits of `Flags`.
struct FailingCall {
    long Number;
    int Error;
    unsigned FlagsArgument = 0;
    std::uint32_t Flags = 0;
};

struct RunOptions {
    std::optional<RunAs> User;                   // drop to this user first
    std::vector<std::pair<int, rlim_t>> Limits;  // setrlimit before exec
    std::string JoinGroup;                       // a cgroup.procs file to join before exec
    std::vector<FailingCall> Failing;            // made to fail (seccomp) before exec
    unsigned TimeoutSeconds = 120;               // SIGALRM ends a run that hangs
    std::string StandardOutput;                  // a file to write stdout to instead of ToolRun::Out
    std::optional<std::string> Input;            // bytes on stdin, through a pipe (at most 64 KiB)
    std::string InputFile;                       // a file to read stdin from
    std::vector<std::string> Unset;              // environment variables the program does not get
    bool Terminal = false;                       // stdout is a pseudo-terminal, as when a person reads it
    std::vector<std::string> Environment;        // NAME=VALUE settings the program gets besides
    std::string Folder;                          // the working folder to run in, instead of the test's
};

// Makes the calls fail for this process and what it executes. False when
// the system does not let it (no seccomp).
inline bool MakeCallsFail(const std::vector<FailingCall>& calls)
{
    std::vector<sock_filter> filter;
    for (const FailingCall& call : calls) {
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))));
        const auto skip = static_cast<unsigned char>(call.Flags ? 3 : 1);
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call.Number), 0, skip));
        if (call.Flags) {
            filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * call.FlagsArgument)));
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, call.Flags, 0, 1));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(call.Error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program {static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

inline std::string ReadAll(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

inline ToolRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {})
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int out = ::memfd_create("stdout", MFD_CLOEXEC);
    const int err = ::memfd_create("stderr", MFD_CLOEXEC);
    // What the pipe holds before the program starts reads as any pipe does.
    int input[2] = {-1, -1};
    if (options.Input) {
        if (options.Input->size() > 65536 || ::pipe2(input, O_CLOEXEC) != 0
            || ::write(input[1], options.Input->data(), options.Input->size())
                   != static_cast<ssize_t>(options.Input->size()))
            return ToolRun {};
        ::close(input[1]);
    }
    // A terminal that passes the bytes through as they are (no CR before LF).
    int terminal = -1, terminalSide = -1;
    if (options.Terminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings {};
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0
            || (terminalSide = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0
            || ::tcgetattr(terminalSide, &settings) != 0)
            return ToolRun {};
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(terminalSide, TCSANOW, &settings);
    }
    const std::string pid = "0\n"; // "0" in cgroup.procs means the writing process
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(options.Terminal ? terminalSide : out, 1);
        ::dup2(err, 2);
        if (options.Input)
            ::dup2(input[0], 0);
        if (!options.InputFile.empty()) {
            const int file = ::open(options.InputFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0 || ::dup2(file, 0) < 0)
                ::_exit(123);
        }
        if (!options.StandardOutput.empty()) {
            const int file = ::open(options.StandardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0 || ::dup2(file, 1) < 0)
                ::_exit(123);
        }
        if (!options.JoinGroup.empty()) {
            const int procs = ::open(options.JoinGroup.c_str(), O_WRONLY);
            if (procs < 0 || ::write(procs, pid.data(), pid.size()) < 0)
                ::_exit(120);
            ::close(procs);
        }
        for (const auto& [resource, value] : options.Limits) {
            const rlimit limit {value, value};
            if (::setrlimit(resource, &limit) != 0)
                ::_exit(121);
        }
        if (options.User) {
            const RunAs& user = *options.User;
            if (::setgroups(user.Groups.size(), user.Groups.data()) != 0 || ::setresgid(user.Gid, user.Gid, user.Gid) != 0
                || ::setresuid(user.Uid, user.Uid, user.Uid) != 0)
                ::_exit(122);
        }
        for (const std::string& name : options.Unset)
            ::unsetenv(name.c_str());
        for (const std::string& setting : options.Environment)
            ::putenv(const_cast<char*>(setting.c_str()));
        if (!options.Folder.empty() && ::chdir(options.Folder.c_str()) != 0)
            ::_exit(124);
        if (!options.Failing.empty() && !MakeCallsFail(options.Failing))
            ::_exit(123);
        ::alarm(options.TimeoutSeconds);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (options.Input)
        ::close(input[0]);
    // What the terminal shows, read as it comes (a terminal holds only a few
    // KiB), until the program's side closes.
    std::string shown;
    if (options.Terminal) {
        ::close(terminalSide);
        char buffer[4096];
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(n));
        ::close(terminal);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    ToolRun run;
    run.PeakKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.Signal = WTERMSIG(status);
    run.Out = options.Terminal ? shown : ReadAll(out);
    run.Err = ReadAll(err);
    ::close(out);
    ::close(err);
    return run;
}

// A copy of tlvtool in a folder of its own that every user can enter, for
// runs as another user: the build folder may lie where only its owner can
// reach it (a clone in /root, say). Made once, removed when the tests end.
inline const std::string& ToolCopyForAnyUser()
{
    struct Copy {
        std::string Folder, Path;
        Copy()
        {
            char pattern[] = "/tmp/tlvtool-copy-XXXXXX";
            if (!::mkdtemp(pattern))
                return;
            Folder = pattern;
            Path = Folder + "/tlvtool";
            std::ifstream in(TLVTOOL_PATH, std::ios::binary);
            std::ofstream out(Path, std::ios::binary);
            out << in.rdbuf();
            out.close();
            if (!in || !out || ::chmod(Folder.c_str(), 0755) != 0 || ::chmod(Path.c_str(), 0755) != 0)
                Path = TLVTOOL_PATH; // the run then fails and says so
        }
        ~Copy()
        {
            if (!Folder.empty()) {
                std::remove((Folder + "/tlvtool").c_str());
                ::rmdir(Folder.c_str());
            }
        }
    };
    static const Copy copy;
    return copy.Path;
}

inline ToolRun RunTool(std::vector<std::string> args, const RunOptions& options = {})
{
    args.insert(args.begin(), options.User ? ToolCopyForAnyUser() : std::string(TLVTOOL_PATH));
    return RunProgram(args, options);
}

} // namespace talvor::test
