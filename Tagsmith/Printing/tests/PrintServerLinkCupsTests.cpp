// The exchanges with the print server: each question tells an answer from a
// refusal, from a server that isn't answering and from the user's Cancel,
// within its own patience. Against the private CUPS server of
// scripts/cups-test-env (skipped when it doesn't run) and against servers
// that misbehave on purpose.
#include "PrintServers.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Tagsmith/Models/PrintServerLink.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace Tagsmith;
using namespace std::chrono_literals;

namespace {

const QueueInfo* named(const QueueList& list, const QString& name)
{
    for (const QueueInfo& queue : list.queues)
        if (queue.name == name)
            return &queue;
    return nullptr;
}

} // namespace

// Whatever the server does, the answer says which of the four it was, and
// comes within the patience (and a little for the last look).
TEST(PrintServerLink, EachQuestionTellsAnswerRefusalSilenceAndCancel)
{
    QTemporaryDir dir;
    PrintServers::Silent silent;
    PrintServers::Unreachable unreachable;
    PrintServers::Scripted empty(IPP_STATUS_ERROR_NOT_FOUND, "No destinations added.");
    PrintServers::Scripted forbidding(IPP_STATUS_ERROR_FORBIDDEN, "Forbidden <b>by</b> policy\xe2\x80\xae\n here");
    const QString forbiddenWords = QString::fromUtf8("Forbidden <b>by</b> policy here");
    struct Case {
        const char* why;
        QString address;
        ServerReply reply;
        QString words;
        bool cancelSoon;
        // How long the answer may take, in milliseconds: the patience and
        // the second libcups gives a request to be taken up before any look.
        qint64 within;
    };
    constexpr auto patience = 1500ms;
    const qint64 late = patience.count() + 1600;
    const QList<Case> cases{
        {"no server at the address", dir.filePath(QStringLiteral("none.sock")), ServerReply::notAnswering, {}, false,
         late},
        {"a server that never says a word", silent.address(), ServerReply::notAnswering, {}, false, late},
        {"a connection that never completes", unreachable.address(), ServerReply::notAnswering, {}, false, late},
        {"Cancel while connecting", unreachable.address(), ServerReply::cancelled, {}, true, 700},
        {"Cancel while the server is silent", silent.address(), ServerReply::cancelled, {}, true, 1600},
        {"a server that says no", forbidding.address(), ServerReply::refused, forbiddenWords, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const PrintServer server{c.address, patience};
        const auto ask = [&](const char* which, auto question) {
            SCOPED_TRACE(which);
            CancelFlag cancel;
            std::jthread canceller;
            if (c.cancelSoon)
                canceller = std::jthread([&cancel] {
                    std::this_thread::sleep_for(200ms);
                    cancel.set();
                });
            QElapsedTimer clock;
            clock.start();
            const auto answer = question(server, &cancel);
            const qint64 took = clock.elapsed();
            EXPECT_EQ(answer.reply, c.reply);
            EXPECT_EQ(answer.words.toStdString(), c.words.toStdString());
            EXPECT_FALSE(answer.answered());
            EXPECT_LT(took, c.within);
        };
        ask("the queues", [](const PrintServer& s, const CancelFlag* f) { return queueList(s, f); });
        ask("the states", [](const PrintServer& s, const CancelFlag* f) { return queueStates(s, f); });
        ask("what a queue offers",
            [](const PrintServer& s, const CancelFlag* f) { return queueOffers(QStringLiteral("Office"), s, f); });
    }

    // A server with no queues answers, with none: that is not silence.
    const auto none = queueList({empty.address(), patience});
    EXPECT_EQ(none.reply, ServerReply::answered);
    EXPECT_TRUE(none->queues.isEmpty());
    EXPECT_FALSE(none->defaultQueue);
    const auto noStates = queueStates({empty.address(), patience});
    EXPECT_EQ(noStates.reply, ServerReply::answered);
    EXPECT_TRUE(noStates->isEmpty());
}

TEST(PrintServerLinkCups, TheQueuesComeWithWhatTheServerSaysOfEach)
{
    if (const auto reason = PrintTest::cupsUnavailable(
            {PrintTest::officeQueue, PrintTest::closedQueue, PrintTest::pausedQueue, PrintTest::hostileQueue}))
        GTEST_SKIP() << reason->toStdString();
    const auto list = queueList();
    ASSERT_EQ(list.reply, ServerReply::answered);
    struct Case {
        QString queue;
        QueueState state;
    };
    const QList<Case> cases{
        {PrintTest::officeQueue, {true, false, {}}},
        {PrintTest::closedQueue, {false, false, PrintTest::closedReason}},
        {PrintTest::pausedQueue, {true, true, PrintTest::pausedReason}},
        {PrintTest::hostileQueue, {false, false, PrintTest::hostileReasonShown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        const QueueInfo* queue = named(*list, c.queue);
        ASSERT_TRUE(queue);
        EXPECT_EQ(queue->state, c.state);
        EXPECT_FALSE(queue->makeAndModel.isEmpty());
    }
    // The states alone say the same.
    const auto states = queueStates();
    ASSERT_TRUE(states.answered());
    for (const Case& c : cases)
        EXPECT_EQ(states->value(c.queue), c.state) << c.queue.toStdString();
    // The default is one of the queues, when the server has one.
    if (list->defaultQueue) {
        EXPECT_TRUE(named(*list, *list->defaultQueue));
    }
}

TEST(PrintServerLinkCups, AQueueSaysWhatItCanPrint)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue}))
        GTEST_SKIP() << reason->toStdString();
    const auto offers = queueOffers(PrintTest::officeQueue + QStringLiteral("/instance"));
    ASSERT_EQ(offers.reply, ServerReply::answered) << offers.words.toStdString();
    ASSERT_FALSE(offers->media.isEmpty());
    bool a4 = false, letter = false;
    for (const auto& media : offers->media) {
        // A4 is 595 × 842 points, Letter 612 × 792.
        a4 = a4 || (qAbs(media.points.width() - 595.3) < 1 && qAbs(media.points.height() - 841.9) < 1);
        letter = letter || (qAbs(media.points.width() - 612) < 1 && qAbs(media.points.height() - 792) < 1);
    }
    EXPECT_TRUE(a4 || letter);
    EXPECT_FALSE(offers->mediaDefault.isEmpty());
    EXPECT_GE(offers->copiesMax, 2);
    EXPECT_EQ(offers->copiesMin, 1);
    EXPECT_TRUE(offers->pagesPerSheet.contains(1));

    const auto gone = queueOffers(QStringLiteral("TagsmithNeverThere"));
    EXPECT_EQ(gone.reply, ServerReply::refused);
    EXPECT_FALSE(gone.words.isEmpty());
}
