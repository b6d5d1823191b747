#pragma once

// Root reads every folder whatever its mode, so a test of an unreadable folder runs its check as
// the unprivileged user "nobody" in a child process; without root it runs in the test itself.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ui::tests {

// f's answer, computed as "nobody" when the test runs as root. Empty with a note in the answer
// if the child could not be run.
template<class F> std::string AsUnprivileged(F f)
{
    if (geteuid() != 0)
        return f();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "(pipe failed)";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const std::string answer = f();
        const bool written = write(pipeFds[1], answer.data(), answer.size()) == ssize_t(answer.size());
        _exit(written ? 0 : 3);
    }
    close(pipeFds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(the unprivileged child failed with status " + std::to_string(status) + ")";
    return answer;
}

// Makes a folder "locked" inside parent that nobody may read, while anybody may pass through
// parent to it. Answers its path.
inline QString MakeLockedFolder(const QString& parent)
{
    chmod(QFile::encodeName(parent).constData(), 0755);
    const QString locked = parent + QStringLiteral("/locked");
    mkdir(QFile::encodeName(locked).constData(), 0755);
    QFile(locked + QStringLiteral("/inside.jpg")).open(QIODevice::WriteOnly);
    chmod(QFile::encodeName(locked).constData(), 0);
    return locked;
}

// Lets the folder be removed again.
inline void UnlockFolder(const QString& locked)
{
    chmod(QFile::encodeName(locked).constData(), 0755);
}

} // namespace ui::tests
