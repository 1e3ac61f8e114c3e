#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// Reads a resource text: the active language's text for `key`, else the English default.
using TResourceLookup = std::function<QString(const char* key, const char* englishDefault)>;
// Shows a message to the user (a message box by default; tests record instead).
using TMessagePresenter = std::function<void(QWidget* parent, const QString& text)>;

// The modal product selection dialog: the product model and, for models with
// analog inputs, the sensor of each channel. Its result is the model number 11..19.
// "Close" clears the model and asks the application to terminate.
class TFrmSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelect(TResourceLookup lookup = {}, QWidget* parent = nullptr);

    void SetMessagePresenter(TMessagePresenter presenter);
    // True after "Close": the application should end (and ask again at the next start).
    bool TerminateRequested() const { return FTerminateRequested; }

    // Handlers, public so that the main window and tests can drive them.
    void FormShow();
    void cbbProductTypePropertiesChange();
    void cxButtonSureClick();
    void cxButtonCloseClick();

Q_SIGNALS:
    void TerminateApplication();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString Text(const char* key, const char* englishDefault) const;
    void ShowMessage(const QString& text);
    void FillSensorList(QComboBox* list, const QString& suffix);
    void FitHeight();

    TResourceLookup FLookup;
    TMessagePresenter FPresenter;
    bool FTerminateRequested = false;

    QLabel* cxLabel1;
    QComboBox* cbbProductType;
    QLabel* FSensorLabels[4];   // cxLabel2 .. cxLabel5
    QComboBox* FSensorLists[4]; // cbbTransducerType, cbbTransducerType2 .. 4
    QPushButton* cxButtonSure;
    QPushButton* cxButtonClose;
};
