#pragma once
// A line feed of the test's own: the test emits what the line and the reply
// handling would report, and sets what the records ask for.
#include "session/line_feed.h"

class FakeFeed : public LineFeed {
public:
    using LineFeed::LineFeed;

    int periodMs = 0;
    QString settings = QStringLiteral("9600,N,8,1");
    QString context = QStringLiteral("COM1 (未打开) · 9600,N,8,1 · 站号 1");

    int pollingPeriodMs() const override { return periodMs; }
    QString lineSettings() const override { return settings; }
    QString lineContext() const override { return context; }
};
