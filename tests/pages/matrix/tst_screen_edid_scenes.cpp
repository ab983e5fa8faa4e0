#include <QtTest>
class P : public QObject { Q_OBJECT };
QTEST_MAIN(P)
#include "tst_screen_edid_scenes.moc"
