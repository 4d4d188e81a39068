// The windows a user opens from the events viewer and its preview, shown as
// the program shows them (each from the modal window under it, a progress
// window while the work pumps messages only through the engine's progress
// calls) on a real X server, and read back from the server: every one is on
// the screen whole from its first frame, its texts drawn.
#include "app/events_form.h"
#include "config/file_data.h"
#include "platform/core/services.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/qt_dialogs.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/export_filter_registry.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_form.h"
#include "report/output/preview/vez_progress.h"
#include "report/output/preview/vez_search_dialog.h"
#include "tests/app/events_fixture.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"
#include "tests/x11/x11_display.h"
#include "widgets/kit_speed_button.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The X server, then the program's own start: the application and the
// report engine the events viewer needs.
class TVirtualDisplayEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        StartVirtualDisplay();
        InitApplication();
        StartReportEngine();
    }
    void TearDown() override { EndReportEngine(); }
};

[[maybe_unused]] testing::Environment* const Display
    = testing::AddGlobalTestEnvironment(new TVirtualDisplayEnvironment);

// The program's own dialogs and file dialog, as the program shows them;
// only message boxes are answered without showing (none is expected).
class TRealWindows final : public IDialogService {
public:
    TRealWindows()
        : FPrevious(SetDialogService(this))
    {
    }
    ~TRealWindows() override { SetDialogService(FPrevious); }

    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        Boxes.push_back(text);
        return IDOK;
    }
    int MessageDlg(const std::string& text, const std::string&, TMsgDlgType, TMsgDlgButtons) override
    {
        Boxes.push_back(text);
        return mrOk;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) override
    {
        return FReal.ExecuteFileDialog(request, fileName, filterIndex);
    }

    std::vector<std::string> Boxes;

private:
    TQtDialogService FReal;
    IDialogService* FPrevious;
};

// The shown form of class T, if one is shown.
template<typename T>
T* ShownForm()
{
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* form = dynamic_cast<T*>(Screen->GetForm(i)); form && form->GetVisible())
            return form;
    return nullptr;
}

template<typename T>
QWidget* ShownWindow()
{
    T* form = ShownForm<T>();
    return form ? WidgetOf(form) : nullptr;
}

// Watches for the shown form of class T: once it is on the screen, notes
// that it was seen and runs look on its window and the form.
template<typename T>
TScreenWatch WatchForm(bool& seen, std::function<void(QWidget&, T&)> look)
{
    return TScreenWatch(ShownWindow<T>, [&seen, look = std::move(look)](QWidget& window) {
        seen = true;
        look(window, *ShownForm<T>());
    });
}

// Pixels in clear contrast with the colour most of the area has: the
// strokes of a text drawn there (dark on a button, light on a selected
// row).
int InkIn(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    QRgb ground = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[ground])
            ground = colour;
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += std::abs(qGray(image.pixel(x, y)) - qGray(ground)) > 80;
    return ink;
}

// A text of the window that must be readable: where it stands (a child
// window) and what it says.
// The fewest strokes of a short text ("ОК") at the windows' font.
constexpr int MinInk = 12;

struct TShownText {
    QWidget* Where;
    QRect Area;
    std::string Text;
    std::string Expected;
};

TShownText TextOf(QWidget& window, TControl& control, const std::string& expected)
{
    QWidget* w = WidgetOf(control);
    return { w, QRect(w->mapTo(&window, QPoint(0, 0)), w->size()), control.GetCaption(), expected };
}

// The window as the server holds it: not black, the same as the window
// draws itself, and each text there with the strokes of its letters.
void ExpectOnScreenWhole(QWidget& window, const std::vector<TShownText>& texts, const std::string& name)
{
    const QImage screen = GrabFromScreen(window);
    screen.save(QString::fromStdString(testing::TempDir() + "x11_" + name + ".png"));
    ASSERT_EQ(screen.size(), window.frameGeometry().size()) << name;
    int black = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            black += (screen.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_LT(black, screen.width() * screen.height() / 4) << name << ": black on the screen";
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int same = 0;
    for (int y = 0; y < std::min(screen.height(), drawn.height()); ++y)
        for (int x = 0; x < std::min(screen.width(), drawn.width()); ++x)
            same += screen.pixel(x, y) == drawn.pixel(x, y);
    EXPECT_GE(same, screen.width() * screen.height() * 97 / 100) << name << ": the screen differs from the window";
    for (const TShownText& t : texts) {
        EXPECT_EQ(t.Text, t.Expected) << name;
        EXPECT_TRUE(t.Where->isVisible()) << name << ": " << t.Expected;
        EXPECT_GE(InkIn(screen, t.Area), MinInk) << name << ": no text where \"" << t.Expected << "\" stands";
    }
}

// Closes a modal form that a failed step left open, so that a test ends.
class TModalDeadline final {
public:
    explicit TModalDeadline(TForm& form)
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [&form] {
            ADD_FAILURE() << form.GetName() << " still open at the deadline";
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            for (int i = 0; i < Screen->GetFormCount(); ++i)
                Screen->GetForm(i)->SetModalResult(mrCancel);
        });
        FTimer.start(120000);
    }

private:
    QTimer FTimer;
};

class X11WindowsTest : public testing::Test {
protected:
    TRealWindows windows;
    TFileData data { nullptr };

    // The viewer over events shown modally, as the main window shows it;
    // inPreview runs in its preview, opened by the Report button, once the
    // report is built.
    void InPreview(int events, const std::function<void(TfrmEvents&, TvezPreviewForm&)>& inPreview)
    {
        FillEvents(data, events);
        TfrmEvents viewer(nullptr, &data);
        TModalDeadline deadline(viewer);
        bool built = false;
        TScreenWatch preview(
            [&]() -> QWidget* {
                auto* form = ShownForm<TvezPreviewForm>();
                if (!form || form->GetPreviewControl().GetRunning() || form->GetPreviewControl().GetPageCount() == 0)
                    return nullptr;
                return WidgetOf(form);
            },
            [&](QWidget&) {
                built = true;
                TvezPreviewForm& form = *ShownForm<TvezPreviewForm>();
                inPreview(viewer, form);
                form.SetModalResult(mrCancel);
            });
        TScreenWatch shown([&] { return WidgetOf(viewer); }, [&](QWidget&) {
            viewer.bPrintClick(nullptr);
            viewer.SetModalResult(mrCancel);
        });
        viewer.ShowModal();
        EXPECT_TRUE(built);
        EXPECT_TRUE(windows.Boxes.empty()) << windows.Boxes.front();
    }
};

}

TEST_F(X11WindowsTest, TheSearchTypeListOfTheViewerIsOnTheScreen)
{
    FillEvents(data, 40);
    TfrmEvents viewer(nullptr, &data);
    TModalDeadline deadline(viewer);
    QComboBox* box = viewer.cbDateSearchType->Box();
    TScreenWatch list([] { return QApplication::activePopupWidget(); }, [&](QWidget& popup) {
        QAbstractItemView* view = box->view();
        QRect first = view->visualRect(box->model()->index(0, 0));
        first.moveTopLeft(view->viewport()->mapTo(&popup, first.topLeft()));
        const std::string text = box->itemText(0).toStdString();
        ExpectOnScreenWhole(popup, { { view, first, text, "Любые дата и время" } }, "search_type_list");
        box->hidePopup();
        viewer.SetModalResult(mrCancel);
    });
    TScreenWatch shown([&] { return WidgetOf(viewer); }, [&](QWidget& window) {
        ExpectOnScreenWhole(window, { TextOf(window, *viewer.bPrint, "Отчет") }, "events_viewer");
        box->showPopup();
    });
    viewer.ShowModal();
    EXPECT_TRUE(list.Seen());
}

TEST_F(X11WindowsTest, TheFindDialogAndTheProgressOfALongSearchAreOnTheScreen)
{
    bool dialogSeen = false;
    bool progressSeen = false;
    InPreview(400, [&](TfrmEvents&, TvezPreviewForm& preview) {
        TScreenWatch dialog = WatchForm<TvezSearchDialog>(dialogSeen, [&](QWidget& window, auto& d) {
            ExpectOnScreenWhole(window,
                { TextOf(window, *d.OkB, "ОК"), TextOf(window, *d.CancelB, "Отмена"),
                    TextOf(window, *d.CaseCB, "Учитывать регистр") },
                "find_dialog");
            d.TextE->SetText("нет такого текста");
            QTest::mouseClick(WidgetOf(d.OkB), Qt::LeftButton);
        });
        // The search is long: its window shows after a second of it, and
        // from then on the search pumps messages only as it goes. The clock
        // goes a long step ahead at each reading, so the window shows within
        // a few pages.
        TTickingMonotonicClock clock(100);
        TScreenWatch progress = WatchForm<TvezProgress>(progressSeen, [&](QWidget& window, auto& p) {
            ExpectOnScreenWhole(window, { TextOf(window, *p.CancelB, "Отмена") }, "find_progress");
            EXPECT_EQ(p.GetMessage().rfind("Поиск текста: страница ", 0), 0u) << p.GetMessage();
            EXPECT_GE(InkIn(GrabFromScreen(window), QRect(WidgetOf(p.LMessage)->mapTo(&window, QPoint(0, 0)),
                                                       WidgetOf(p.LMessage)->size())),
                MinInk)
                << "the message is drawn";
            QTest::mouseClick(WidgetOf(p.CancelB), Qt::LeftButton);
        });
        preview.FindBClick();
    });
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(progressSeen);
}

TEST_F(X11WindowsTest, TheExportOptionsSaveAsAndTheExportProgressAreOnTheScreen)
{
    TTempFolder folder;
    const std::string target = folder.File("events.xlsx");
    bool optionsSeen = false;
    bool saveAsSeen = false;
    bool progressSeen = false;
    InPreview(1500, [&](TfrmEvents& viewer, TvezPreviewForm& preview) {
        TScreenWatch options = WatchForm<TvezXLSExportDialog>(optionsSeen, [&](QWidget& window, auto& d) {
            ExpectOnScreenWhole(window,
                { TextOf(window, *d.OkB, "ОК"), TextOf(window, *d.CancelB, "Отмена"),
                    TextOf(window, *d.GroupPageRange, " Диапазон страниц") },
                "export_options");
            QTest::mouseClick(WidgetOf(d.OkB), Qt::LeftButton);
        });
        TScreenWatch saveAs([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
            [&](QWidget& window) {
                saveAsSeen = true;
                auto& d = static_cast<QFileDialog&>(window);
                QPushButton* save = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
                ASSERT_NE(save, nullptr);
                ExpectOnScreenWhole(window,
                    { { save, QRect(save->mapTo(&window, QPoint(0, 0)), save->size()), save->text().toStdString(),
                        save->text().toStdString() } },
                    "save_as");
                EXPECT_FALSE(save->text().isEmpty());
                d.selectFile(QString::fromStdString(target));
                static_cast<QDialog&>(d).accept();
            });
        TScreenWatch progress = WatchForm<TvezProgress>(progressSeen, [&](QWidget& window, auto& p) {
            ExpectOnScreenWhole(window, { TextOf(window, *p.CancelB, "Отмена") }, "export_progress");
        });
        int tag = -1;
        for (int i = 0; i < vezExportFilters().GetCount(); ++i)
            if (vezExportFilters().GetExportFilterItem(i)->Filter == viewer.vezXLSExport1)
                tag = i;
        ASSERT_GE(tag, 0);
        preview.ExportMIClick(tag);
    });
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(saveAsSeen);
    EXPECT_TRUE(progressSeen);
}
