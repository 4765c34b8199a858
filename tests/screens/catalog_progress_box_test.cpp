/*
 * Takes the catalog progress box through one whole load, from Start through StepIt to HideBox, and
 * then starts a second load to see that nothing of the first remains on the bar.
 */
#include "screens/catalog_progress_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <memory>

#include "platform/text.h"

TEST(CatalogProgressBox, ShowsStepsAndHides) {
  std::unique_ptr<TCatalogProgressView> view(NewCatalogProgressBox());
  auto* box = dynamic_cast<TProgressBox*>(view.get());
  ASSERT_NE(box, nullptr);
  box->StatusMesage->setText("old");
  view->Start(Cp("Загрузка каталога товаров..."), 25, 2);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Загрузка каталога товаров..."));
  EXPECT_TRUE(box->StatusMesage->text().isEmpty());
  EXPECT_EQ(box->ProgressBar1->maximum(), 25);
  EXPECT_EQ(box->ProgressBar1->value(), 0);
  EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
  // Twelve steps of 2 make 24; the thirteenth would reach 26, so the bar has to stop at its
  // maximum of 25.
  for (int i = 0; i < 12; ++i) view->StepIt();
  EXPECT_EQ(box->ProgressBar1->value(), 24);
  view->StepIt();
  EXPECT_EQ(box->ProgressBar1->value(), 25);
  view->HideBox();
  EXPECT_FALSE(box->isVisible());
  // A second load starts again from 0.
  view->Start(Cp("Загрузка каталога товаров..."), 3, 1);
  EXPECT_EQ(box->ProgressBar1->value(), 0);
}
