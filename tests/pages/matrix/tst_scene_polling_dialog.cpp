#include <QtTest>
class P : public QObject { Q_OBJECT };
QTEST_MAIN(P)
#include "tst_scene_polling_dialog.moc"
