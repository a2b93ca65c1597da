// The rest timer's fixtures: one tick of the window's timer, and the cells that start it.
#pragma once

#include "app/main_form.h"

#include <QMetaObject>
#include <QTest>
#include <QTimer>

// One tick of the window's timer, delivered as the event loop would.
inline void tick(TMain& w) {
    QMetaObject::invokeMethod(w.Timer1, "timeout", Qt::DirectConnection);
}

// The cells that start a rest and those that do not: a text and the count it starts from, -1
// for nothing. Adds the columns "texto" and "inicio".
inline void filasDeDuraciones() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("inicio");
    QTest::newRow("90s") << "90s" << 90;
    QTest::newRow("90S") << "90S" << 90;
    QTest::newRow("leading spaces") << "  90s" << 90;
    QTest::newRow("plus") << "+90s" << 90;
    QTest::newRow("space before s") << "90 s" << -1;
    QTest::newRow("1:30s") << "1:30s" << -1;
    QTest::newRow("bare number") << "90" << -1;
    QTest::newRow("lone s") << "s" << -1;
    QTest::newRow("0s") << "0s" << -1;
    QTest::newRow("-5s") << "-5s" << -1;
    QTest::newRow("36000s") << "36000s" << -1;
    QTest::newRow("35999s") << "35999s" << 35999;
    QTest::newRow("1s") << "1s" << 1;
    QTest::newRow("0x1Es") << "0x1Es" << 30;
    QTest::newRow("$1Es") << "$1Es" << 30;
    QTest::newRow("030s") << "030s" << 30;
    QTest::newRow("overflow") << "2147483648s" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("min") << "90m" << -1;
}
