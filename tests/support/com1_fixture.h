#pragma once
// A test object whose every test function gets a fresh pseudo-terminal pair
// as COM1, so that no test sees what an earlier one left on the line.
#include "support/pty_pair.h"

#include <QObject>
#include <QTest>

class Com1Fixture : public QObject {
    Q_OBJECT
protected:
    PtyPair *com1 = nullptr;

private slots:
    // Qt Test runs these around each test function of the derived class.
    void init()
    {
        com1 = new PtyPair;
        QVERIFY(com1->ok());
        com1->mapPort(1);
    }
    void cleanup()
    {
        delete com1;
        com1 = nullptr;
    }
};
