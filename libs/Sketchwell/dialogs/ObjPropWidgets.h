// The Qt fields of the property dialog's two pages, named for tests and
// screen readers by their object names.
#pragma once

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

struct tagObjPropWidgets {
    // Shape page sections (shown by the kind of the shape).
    QGroupBox *secText = nullptr, *secArcText = nullptr, *secCode = nullptr, *secVar = nullptr;
    QGroupBox *secArc = nullptr, *secCircle = nullptr, *secPolygon = nullptr, *secRect = nullptr;
    QGroupBox *secDelay = nullptr, *secEncoder = nullptr, *secFill = nullptr;
    QLabel* noShape = nullptr;
    // Where the sections go on the two pages, made with the pages.
    QVBoxLayout *shapeSections = nullptr, *fillSections = nullptr;

    // Text.
    QPlainTextEdit* text = nullptr;
    QComboBox* textKind = nullptr;
    QWidget* fontRow = nullptr;
    QFontComboBox* font = nullptr;  // made in fontRow at the first text shown
    QDoubleSpinBox *height = nullptr, *widthRatio = nullptr, *angle = nullptr, *charSpace = nullptr,
                   *lineSpace = nullptr;
    QComboBox* align = nullptr;
    QCheckBox *bold = nullptr, *italic = nullptr;
    QDoubleSpinBox *arcRadius = nullptr, *arcAngle = nullptr;
    QCheckBox* arcInside = nullptr;

    // Bar code.
    QComboBox* symbology = nullptr;
    QDoubleSpinBox *moduleWidth = nullptr, *codeHeight = nullptr;
    QSpinBox* quietZone = nullptr;
    QCheckBox *inverse = nullptr, *showText = nullptr, *checkDigit = nullptr;

    // Variable text: the parts, the chosen part's fields, the preview.
    QCheckBox* varText = nullptr;
    QListWidget* parts = nullptr;
    QComboBox* partType = nullptr;
    QPushButton *addPart = nullptr, *removePart = nullptr;
    QStackedWidget* partPages = nullptr;
    QLineEdit* fixedText = nullptr;
    QLineEdit *snStart = nullptr, *snStep = nullptr, *snReset = nullptr;
    QSpinBox *snDigits = nullptr, *increment = nullptr;
    QLineEdit* dateFormat = nullptr;
    QSpinBox *keyExactLen = nullptr, *keyInputNo = nullptr;
    QCheckBox* keyExact = nullptr;
    QLineEdit* filePath = nullptr;
    QSpinBox* fileStartLine = nullptr;
    QLineEdit *dbPath = nullptr, *dbTable = nullptr, *dbColumn = nullptr;
    QLineEdit* vinStart = nullptr;
    QSpinBox* vinSnLen = nullptr;
    QLabel* preview = nullptr;

    // Shape values.
    QDoubleSpinBox *arcStart = nullptr, *arcEnd = nullptr;
    QDoubleSpinBox *circleRadius = nullptr, *circleStart = nullptr;
    QSpinBox* sides = nullptr;
    QSpinBox* corner[4] = {};
    QSpinBox* delayMs = nullptr;
    QDoubleSpinBox* encoderDist = nullptr;

    // Fill page.
    QCheckBox* fillOn = nullptr;
    QDoubleSpinBox *fillAngle = nullptr, *fillSpacing = nullptr, *fillEdge = nullptr;
    QCheckBox *fillBidir = nullptr, *fillCross = nullptr, *fillOutline = nullptr;
    QPushButton* fillDelete = nullptr;
};
