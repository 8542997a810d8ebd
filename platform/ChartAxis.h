#pragma once
// The chart's axes (platform/Chart.cpp alone includes this): the time ticker over record indices,
// the date order of its labels, and a text element that measures itself only when it changes.

#include <QString>

#include "qcustomplot.h"

namespace ui::chartparts {

// The x axis carries record indices; its labels show offset + gain * index as date and time.
// Ticks are chosen in time (whole minutes, hours, days) and mapped back to indices.
class IndexTimeTicker : public QCPAxisTickerDateTime {
  public:
    void setScale(double offsetUnixSeconds, double gainSeconds) {
        offset_ = offsetUnixSeconds;
        gain_ = gainSeconds;
    }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        if (gain_ == 0.0 || !std::isfinite(gain_) || !std::isfinite(offset_)) {
            // Every record has the same time: keep index ticks, label them with that time.
            inTime_ = false;
            QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks,
                                            tickLabels);
            return;
        }
        QCPRange timeRange(offset_ + gain_ * range.lower, offset_ + gain_ * range.upper);
        timeRange.normalize();
        inTime_ = true;
        QCPAxisTickerDateTime::generate(timeRange, locale, formatChar, precision, ticks, subTicks,
                                        tickLabels);
        inTime_ = false;
        auto toIndex = [this](QVector<double>& v) {
            for (double& t : v) t = (t - offset_) / gain_;
        };
        toIndex(ticks);
        if (subTicks) toIndex(*subTicks);
        if (gain_ < 0) {
            std::reverse(ticks.begin(), ticks.end());
            if (subTicks) std::reverse(subTicks->begin(), subTicks->end());
            if (tickLabels) std::reverse(tickLabels->begin(), tickLabels->end());
        }
    }

    QString labelAt(double index) { return getTickLabel(index, QLocale::c(), QLatin1Char('g'), 0); }

  protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
        double t = inTime_ ? tick : offset_ + gain_ * tick;
        return QCPAxisTickerDateTime::getTickLabel(t, locale, formatChar, precision);
    }

  private:
    double offset_ = 0.0;
    double gain_ = 1.0;
    bool inTime_ = false;
};

// The x labels write the date in the order every other date of the program takes.
inline QString dateTimeFormat(int dateOrder) {
    switch (dateOrder) {
        case 2:
            return QStringLiteral("yyyy-MM-dd\nhh:mm:ss");
        case 1:
            return QStringLiteral("dd-MM-yyyy\nhh:mm:ss");
        default:
            return QStringLiteral("MM-dd-yyyy\nhh:mm:ss");
    }
}

// The library measures a text element on every layout pass, that is every replot; this one
// measures again only when its text or font changed.
class MeasuredText : public QCPTextElement {
  public:
    using QCPTextElement::QCPTextElement;

    QSize minimumOuterSizeHint() const override {
        if (!measured_ || mText != measuredText_ || mFont != measuredFont_) {
            measuredText_ = mText;
            measuredFont_ = mFont;
            measuredSize_ = QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::TextDontClip, mText).size();
            measured_ = true;
        }
        return measuredSize_ + QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }

    QSize maximumOuterSizeHint() const override {
        QSize size = minimumOuterSizeHint();
        size.setWidth(QWIDGETSIZE_MAX);
        return size;
    }

  private:
    mutable bool measured_ = false;
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QSize measuredSize_;
};

}  // namespace ui::chartparts
