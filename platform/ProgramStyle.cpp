// The program's look: its icon in every size, decoded when first asked for, and the desktop's
// style with a few things done sooner or once.

#include "platform/ProgramStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <array>
#include <map>
#include <tuple>

#include "platform/FirstPaint.h"
#include "platform/PngResource.h"

namespace ui::detail {
namespace {

// The program icon in its sizes, each decoded when a size is first asked for: decoding all eight
// at start-up costs more than a millisecond, and most desktops ask for one or two.
class ProgramIconEngine : public QIconEngine {
  public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("meltrix-program-icon"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // The window system takes every size offered as a window is made; until the first window
        // is painted, only those of title bars and task bars (the rest follow the paint).
        const int largest = FirstPaintAwaited() ? 48 : sides.back();
        QList<QSize> list;
        for (int side : sides) {
            if (side <= largest) list.append(QSize(side, side));
        }
        return list;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side).boundedTo(QSize(sides.back(), sides.back()));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize wanted = actualSize(size, mode, state);
        if (wanted.isEmpty()) return {};
        int side = sides.back();
        for (int s : sides) {
            if (s >= wanted.width()) {
                side = s;
                break;
            }
        }
        QPixmap& kept = decoded_[side];
        if (kept.isNull()) {
            const QString path = QStringLiteral(":/meltrix/icons/meltrix-%1.png").arg(side);
            kept = QPixmap::fromImage(ReadPngResource(path));
            if (kept.isNull()) kept.load(path);
        }
        QPixmap shown = side == wanted.width()
                            ? kept
                            : kept.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

  private:
    static constexpr std::array<int, 8> sides{16, 22, 24, 32, 48, 64, 128, 256};
    std::map<int, QPixmap> decoded_;
};

// A style icon made when it is first drawn. Qt's first read of an image file loads every image
// plugin it has (SVG with its library among them), and the menu bar asks the style for its
// overflow button's icon as it is built, a button that is seldom shown.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }

  private:
    const QIcon& icon() {
        if (!made_ && style_) {
            made_ = true;
            icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    bool made_ = false;
    QIcon icon_;
};

// The desktop's style, with two things done sooner or once.
class ProgramStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the menu bar's overflow buttons: every other icon is drawn as soon as it is asked for.
        if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton) {
            return QProxyStyle::standardIcon(which, option, widget);
        }
        return QIcon(new DeferredIconEngine(baseStyle(), which));
    }

    // Read-outs change every reading, and the style would draw each one's rounded frame again with
    // an antialiased stroke. The frame is the same picture for the same size and state: it is drawn
    // once and kept. A read-out that paints all of its box gets the corners filled as well.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        if (element != PE_PanelLineEdit || !frame || frame->rect.isEmpty() || !edit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool opaque = edit->testAttribute(Qt::WA_OpaquePaintEvent);
        if (!edit->isReadOnly()) {
            if (opaque) painter->fillRect(frame->rect, frame->palette.window());
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const Key key{frame->rect.width(),
                      frame->rect.height(),
                      static_cast<int>(frame->state),
                      frame->palette.cacheKey(),
                      ratio,
                      opaque};
        auto found = kept_.find(key);
        if (found == kept_.end()) {
            if (kept_.size() >= keptFrames) kept_.clear();
            QPixmap picture(frame->rect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            if (opaque) {
                picture.fill(frame->palette.color(QPalette::Window));
            } else {
                picture.fill(Qt::transparent);
            }
            QStyleOptionFrame atOrigin = *frame;
            atOrigin.rect.moveTopLeft(QPoint(0, 0));
            QPainter onPicture(&picture);
            QProxyStyle::drawPrimitive(element, &atOrigin, &onPicture, widget);
            onPicture.end();
            found = kept_.emplace(key, picture).first;
        }
        painter->drawPixmap(frame->rect.topLeft(), found->second);
    }

  private:
    // Size, state, palette, pixel ratio and corners: what the picture of a frame depends on.
    using Key = std::tuple<int, int, int, qint64, qreal, bool>;
    static constexpr std::size_t keptFrames = 32;
    mutable std::map<Key, QPixmap> kept_;
};

}  // namespace

QIcon programIcon() {
    return QIcon(new ProgramIconEngine);
}

QStyle* newProgramStyle() {
    return new ProgramStyle;
}

}  // namespace ui::detail
