// The converter's panels, its print and save requests, the pre-flight and
// the print history, with panels and questions answered in code.
#include "ShippingTestSupport.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// A Letter page with nothing on it.
QByteArray blankPDF()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter(&writer);
    painter.end();
    return bytes;
}

} // namespace

TEST_F(ShippingFixture, TheOpenPanelOpensTheChosenPDF)
{
    shipping.chooseFile(); // cancelled
    ASSERT_EQ(openPanels.size(), 1);
    EXPECT_EQ(openPanels[0].message, QStringLiteral("Choose a shipping label PDF (8.5 × 11 or A4, or already 4 × 6)."));
    EXPECT_EQ(openPanels[0].prompt, QStringLiteral("Open"));
    EXPECT_FALSE(openPanels[0].folder);
    EXPECT_FALSE(shipping.hasPDF());
    EXPECT_EQ(stack.count(), 0);

    folder.write(QStringLiteral("label.pdf"), LabelPdfs::make(LabelPdfs::Case::fourBySix));
    openAnswer = folder.path(QStringLiteral("label.pdf"));
    shipping.chooseFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.hasPDF() && !shipping.scanning(); }, 20000));
    EXPECT_EQ(shipping.fileName(), QStringLiteral("label.pdf"));
    EXPECT_EQ(shipping.items().size(), 1);
}

TEST_F(ShippingFixture, TheChosenWatchFolderIsStoredAndWatched)
{
    shipping.chooseWatchFolder(); // cancelled
    ASSERT_EQ(openPanels.size(), 1);
    EXPECT_TRUE(openPanels[0].folder);
    EXPECT_EQ(openPanels[0].prompt, QStringLiteral("Watch"));
    EXPECT_TRUE(openPanels[0].message.startsWith(QStringLiteral("Choose the folder your browser saves downloads to.")));
    EXPECT_FALSE(shipping.watchedFolder());
    EXPECT_FALSE(folder.settings->contains(FolderWatch::settingsKey));

    QTemporaryDir downloads;
    openAnswer = downloads.path();
    shipping.chooseWatchFolder();
    EXPECT_EQ(shipping.watchedFolder(), QFileInfo(downloads.path()).absoluteFilePath());
    EXPECT_EQ(folder.settings->value(FolderWatch::settingsKey).toString(),
              QFileInfo(downloads.path()).absoluteFilePath());

    // A folder gone by the time it is stored keeps the one watched.
    openAnswer = downloads.filePath(QStringLiteral("gone"));
    shipping.chooseWatchFolder();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("That folder can’t be watched"));
    EXPECT_EQ(shipping.watchedFolder(), QFileInfo(downloads.path()).absoluteFilePath());
}

TEST_F(ShippingFixture, ARequestWithoutLabelsSaysWhy)
{
    // No PDF: the open panel, and nothing is printed once one is chosen.
    shipping.start(ShippingModel::Action::print);
    EXPECT_EQ(openPanels.size(), 1);
    EXPECT_FALSE(model->message());

    shipping.load(LabelPdfs::make(LabelPdfs::Case::letterTopHalf), QStringLiteral("label.pdf"));
    ASSERT_TRUE(shipping.scanning());
    shipping.start(ShippingModel::Action::print);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No label to print"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("Still looking for the label. Try again in a moment."));

    shipping.load(blankPDF(), QStringLiteral("blank.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
    ASSERT_TRUE(shipping.items().isEmpty());
    shipping.start(ShippingModel::Action::export_);
    EXPECT_EQ(model->message()->title, QStringLiteral("No label to print"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("No label was found in this PDF."));
    EXPECT_TRUE(savePanels.isEmpty());
}

TEST_F(ShippingFixture, LostBarcodesAskFirst)
{
    // Modules too thin for 203 dpi: the label's barcode is lost.
    loadLabel(LabelPdfs::Case::thinModules);
    ASSERT_TRUE(checksDone());
    ASSERT_FALSE(shipping.checks().value(shipping.items()[0].id).isOK());
    QSignalSpy asked(&shipping, &ShippingModel::pendingLostChanged);
    shipping.start(ShippingModel::Action::export_);
    ASSERT_TRUE(shipping.pendingLost());
    EXPECT_EQ(shipping.pendingLost()->lost, 1);
    EXPECT_EQ(shipping.pendingLost()->action, ShippingModel::Action::export_);
    EXPECT_EQ(shipping.pendingLost()->items, shipping.items());
    EXPECT_TRUE(savePanels.isEmpty()); // nothing until answered

    // The same request again is a new question.
    const QUuid first = shipping.pendingLost()->id;
    shipping.start(ShippingModel::Action::export_);
    EXPECT_NE(shipping.pendingLost()->id, first);
    shipping.setPendingLost(std::nullopt); // "Cancel"
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(savePanels.isEmpty());
}
