// The menu bar's overflow button gets its icon from the style late, when it is drawn: it is still
// the icon the style has always given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

TEST(StyleIcons, TheOverflowButtonsIconIsTheStylesOwnOnceDrawn) {
    QStyle* style = QApplication::style();
    ASSERT_NE(style, nullptr);
    auto* proxy = qobject_cast<QProxyStyle*>(style);
    ASSERT_NE(proxy, nullptr);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style->standardIcon(which);
        const QIcon own = plain->standardIcon(which);
        ASSERT_FALSE(own.isNull());
        EXPECT_FALSE(icon.isNull());
        for (int side : {8, 16, 32}) {
            const QImage shown = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage expected = own.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_FALSE(shown.isNull());
            EXPECT_EQ(shown, expected) << "side " << side;
        }
    }
    // Every other icon comes straight from the style.
    EXPECT_EQ(style->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16).toImage(),
              plain->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16).toImage());
}
