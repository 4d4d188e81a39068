// An upload over HTTP from a new configuration, which holds no operator,
// would write the empty operators over the account it logs in with: the
// exchange dialog asks first, and the operators page is where the user adds
// the account so that the upload runs without the question.

#include "app/operators_edit_form.h"
#include "exchange/exchange_dialog.h"
#include "forms/form_translate.h"
#include "platform/gui/edit_controls.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"
#include "tests/support/pump_loop.h"
#include "tests/support/sim_link.h"

namespace {

constexpr TSimPlace Place { "127.0.0.11", 11, 11, 10 };
const char* const Login = "admin";
const char* const Password = "secret";

class UploadLockoutTest : public TPageTest<TOperatorsEditForm> {
protected:
    UploadLockoutTest()
        : Sim(TSimRunMode::rmThread)
    {
        Sim.SetAddress(Place.Addr);
        auto lock = Sim.Lock();
        Sim.Controller().SetOperator(0, { 0xFF, Login, Password });
    }

    // The exchange dialog over the page's configuration, logging in over
    // HTTP as the simulator's one operator.
    std::unique_ptr<TfrmExchange> Dialog()
    {
        auto dlg = std::make_unique<TfrmExchange>(nullptr, &data);
        dlg->frmTranslate->SetLangTerm("ru");
        LinkToSimulator(*dlg->iVESK, *dlg->Timer, Sim, TSimTransport::stHttp, Place);
        dlg->FLoginName = Login;
        dlg->FLoginPassword = Password;
        return dlg;
    }

    TSimOperator ControllerOperator(int index)
    {
        auto lock = Sim.Lock();
        return Sim.Controller().GetOperator(index);
    }

    TLangFolder folder;
    TVeskSimulator Sim;
};

}

TEST_F(UploadLockoutTest, TheQuestionComesFirstAndNoSendsNothing)
{
    auto dlg = Dialog();
    dlg->FMode = xmUpload;
    dlg->FormShow(nullptr);
    dialogs.Answer(IDNO);

    dlg->bBeginClick(nullptr);

    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_NE(dialogs.Boxes[0].Text.find("\"admin\""), std::string::npos) << dialogs.Boxes[0].Text;
    EXPECT_TRUE(Sim.GetRequestLog().empty());
    EXPECT_EQ(ControllerOperator(0), (TSimOperator { 0xFF, Login, Password }));
    EXPECT_EQ(dlg->lCaption->GetCaption(), "");
}

TEST_F(UploadLockoutTest, TheAccountAddedOnTheOperatorsPageLetsTheUploadRunWithoutAQuestion)
{
    TfrmOperator* row = page->Frame(0);
    Type(row->eName, Login);
    Type(row->ePass1, Password);
    Type(row->ePass2, Password);
    Click(row->cbChangeConfig);
    Click(row->cbChangeOperators);
    ASSERT_TRUE(page->CommitEdits());
    ASSERT_TRUE(dialogs.Boxes.empty());

    auto dlg = Dialog();
    dlg->FMode = xmUpload;
    dlg->FormShow(nullptr);
    dlg->bBeginClick(nullptr);

    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
    EXPECT_EQ(dlg->lCaption->GetCaption(), "Обмен с контроллером успешно завершен");
    EXPECT_EQ(ControllerOperator(0).Name, Login);
    EXPECT_EQ(ControllerOperator(0).Rights, 0x60);
}
