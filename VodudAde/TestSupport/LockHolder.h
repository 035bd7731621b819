#pragma once
// Another copy of Tagsmith holding a store's lock, in a run of this test
// program of its own: a test that starts one begins with
// `if (TestSupport::ranAsLockHolder()) return;`, which is what that run does.
#include "Core/StoreLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace VodudAde::TestSupport {

// A run of this program that holds a store's lock as another copy of
// Tagsmith would, told how and where: "take|path" takes it as a save does;
// "unfilled|path" makes an empty lock file and holds the system's lock on
// it, as a copy does for the moment between making its file and writing
// its name in it. It says "held" once it holds, and lets go when its input
// ends (or never, when it is killed).
inline constexpr const char* holderVariable = "TAGSMITH_TEST_LOCK_HOLDER";

inline void hold(const QString& how, const QString& path)
{
    std::optional<Files::StoreLock> lock;
    int descriptor = -1;
    if (how == u"take") {
        auto taken = Files::StoreLock::take(path);
        ASSERT_TRUE(taken) << taken.error().toStdString();
        lock.emplace(std::move(*taken));
    } else {
        descriptor = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
    }
    QFile out;
    ASSERT_TRUE(out.open(stdout, QIODevice::WriteOnly));
    out.write("held\n");
    out.flush();
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    while (!in.readLine().isEmpty() || !in.atEnd()) {
    }
    if (descriptor >= 0) {
        ::unlink(QFile::encodeName(path + ".lock").constData());
        ::close(descriptor);
    }
}

// True in a run LockHolder started, once it has held and let go.
inline bool ranAsLockHolder()
{
    const QString asked = qEnvironmentVariable(holderVariable);
    if (asked.isEmpty())
        return false;
    const qsizetype bar = asked.indexOf(u'|');
    hold(asked.left(bar), asked.mid(bar + 1));
    return true;
}

// Another copy holding the lock of the store's file at `path`.
class LockHolder {
public:
    LockHolder(const QString& how, const QString& path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(holderVariable, how + u'|' + path);
        m_run.setProcessEnvironment(environment);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_run.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        // Its test's own lines come first.
        while (!m_held && (m_run.canReadLine() || m_run.waitForReadyRead(60'000)))
            while (!m_held && m_run.canReadLine())
                m_held = m_run.readLine() == "held\n";
    }
    ~LockHolder()
    {
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(60'000);
        }
    }
    bool held() const { return m_held; }
    // Stopped at once, as a crash or the system stops a copy: nothing of
    // its own runs after.
    bool kill()
    {
        m_run.kill();
        return m_run.waitForFinished(60'000) && m_run.exitStatus() == QProcess::CrashExit;
    }
    // Lets go as a save that ends does.
    bool release()
    {
        m_run.closeWriteChannel();
        return m_run.waitForFinished(60'000) && m_run.exitCode() == 0;
    }
    QByteArray output() { return m_run.readAll(); }

private:
    QProcess m_run;
    bool m_held = false;
};

} // namespace VodudAde::TestSupport
