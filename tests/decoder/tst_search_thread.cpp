// The discovery hand-off loop without a network: mode 0 opens no socket and
// sends nothing, the loop still ends by itself; a run's late end signal never
// reaches a newer search; stopping mid-search returns.
#include <QtTest>

#include "decoder/net/SearchThread.h"

#include <QThread>

class tst_SearchThread : public QObject
{
    Q_OBJECT
private slots:
    void modeZeroEndsByItself()
    {
        SearchThread st;
        QSignalSpy finished(&st, &SearchThread::searchFinish);
        QVERIFY(st.startSearch(0));
        QVERIFY(!st.startSearch(0)); // refused while it runs
        QCOMPARE(st.multicastSocketCount(), 0);
        QCOMPARE(st.broadcastSocketCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 10000);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!st.isSearching());
    }

    void lateEndOfAnOldRunIsDropped()
    {
        SearchThread st;
        QSignalSpy finished(&st, &SearchThread::searchFinish);
        QVERIFY(st.startSearch(0));
        // The loop ends while the GUI thread is busy: its end signal waits
        // in the queue when the next search starts.
        while (st.isSearching())
            QThread::msleep(20);
        QVERIFY(st.startSearch(0));
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 10000);
        QCOMPARE(finished.count(), 1);
    }

    void stopMidSearchReturns()
    {
        auto *st = new SearchThread;
        QSignalSpy finished(st, &SearchThread::searchFinish);
        QVERIFY(st->startSearch(0));
        st->stopSearch(); // must not wait on the GUI thread's own queue
        QVERIFY(!st->isSearching());
        QVERIFY(st->startSearch(0));
        delete st; // stops the second run the same way
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_SearchThread)
#include "tst_search_thread.moc"
