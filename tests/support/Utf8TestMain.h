#pragma once

// main() of a widget test that must run under a UTF-8 locale whatever the
// environment gives it: subtitle texts and font file names are Chinese, and
// the file system and the toolkit's text codec follow the locale.

#include <QApplication>
#include <QTest>

#include <clocale>

#define MC_UTF8_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        qputenv("LC_ALL", "C.UTF-8");                                                                              \
        std::setlocale(LC_ALL, "C.UTF-8");                                                                         \
        QApplication app(argc, argv);                                                                              \
        TestClass t;                                                                                               \
        return QTest::qExec(&t, argc, argv);                                                                       \
    }
