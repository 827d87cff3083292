// Renders every design-system component into PNG pictures for a visual check. The pictures go to
// $KORVANE_GALLERY_DIR when it is set, else to a temporary folder that is removed afterwards.

#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/GlassChromePanel.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The colour is changed on a copy of the palette, which must be set back on the label to take
// effect. A caption made without a parent gets one when it is added to a layout that belongs to a
// widget.
QLabel* caption(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeSurface::tertiaryText());
    label->setPalette(palette);
    return label;
}

QLabel* bodyText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppFont::font(AppFont::TextStyle::body));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeSurface::primaryText());
    label->setPalette(palette);
    return label;
}

// Puts a caption on the page with an empty horizontal line below it, and returns that line for the
// caller to fill. The page layout owns the line from addLayout on.
QHBoxLayout* row(QVBoxLayout* page, const QString& title)
{
    page->addWidget(caption(title));
    auto* line = new QHBoxLayout;
    line->setSpacing(14);
    page->addLayout(line);
    return line;
}

// Fakes the pointer entering, so the hovered look needs no real mouse. sendEvent delivers at once
// and does not take ownership, which is why the event may live on the stack.
void hoverOver(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
}

// Sends a press with no release after it, so the button is still held down when the picture is
// taken.
void pressDown(QWidget* widget)
{
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
}

void addButtons(QVBoxLayout* page)
{
    QHBoxLayout* pills = row(page, QStringLiteral("GlassPillButton: normal, hovered, pressed, disabled, with symbol"));
    auto* normal = new GlassPillButton(QStringLiteral("Scan"));
    auto* hovered = new GlassPillButton(QStringLiteral("Hovered"));
    auto* pressed = new GlassPillButton(QStringLiteral("Pressed"));
    auto* disabled = new GlassPillButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    auto* symbol = new GlassPillButton(QStringLiteral("Show in File Manager"));
    symbol->setSymbol(QStringLiteral("folder"));
    for (QWidget* button : {static_cast<QWidget*>(normal), static_cast<QWidget*>(hovered), static_cast<QWidget*>(pressed),
                            static_cast<QWidget*>(disabled), static_cast<QWidget*>(symbol)})
        pills->addWidget(button);
    pills->addStretch();
    // The states are set through events rather than setters; no leave or release follows, so
    // nothing here undoes them before the page is rendered.
    hoverOver(hovered);
    pressDown(pressed);

    QHBoxLayout* primaries = row(page, QStringLiteral("PrimaryGlassButton: normal, hovered, disabled, destructive, destructive hovered"));
    auto* scan = new PrimaryGlassButton(QStringLiteral("Scan Computer"));
    scan->setSymbol(QStringLiteral("play.fill"));
    auto* hoveredPrimary = new PrimaryGlassButton(QStringLiteral("Hovered"));
    auto* disabledPrimary = new PrimaryGlassButton(QStringLiteral("Disabled"));
    disabledPrimary->setEnabled(false);
    // The second argument selects the destructive look that the caption names in its last two
    // places.
    auto* destructive = new PrimaryGlassButton(QStringLiteral("Delete Permanently"), true);
    auto* destructiveHovered = new PrimaryGlassButton(QStringLiteral("Hovered"), true);
    for (QWidget* button : {static_cast<QWidget*>(scan), static_cast<QWidget*>(hoveredPrimary),
                            static_cast<QWidget*>(disabledPrimary), static_cast<QWidget*>(destructive),
                            static_cast<QWidget*>(destructiveHovered)})
        primaries->addWidget(button);
    primaries->addStretch();
    hoverOver(hoveredPrimary);
    hoverOver(destructiveHovered);
}

void addSurfaces(QVBoxLayout* page)
{
    QHBoxLayout* cards = row(page, QStringLiteral("CardSurface (fillsHeight false), flat GlassPanel, two cards with fillsHeight true"));
    auto* card = new CardSurface(false);
    card->setContent(bodyText(QStringLiteral("A card as tall as its content.")));
    // The top alignment stops the layout from stretching this card to the height of the row, which
    // would hide the difference from the fillsHeight cards.
    cards->addWidget(card, 0, Qt::AlignTop);
    auto* flat = new GlassPanel(false);
    // The panel has no content to size it, so a minimum size gives it something to show.
    flat->setMinimumSize(150, 60);
    cards->addWidget(flat, 0, Qt::AlignTop);
    // One text is a single line and the other has three. Both cards are added without an
    // alignment, so the row can stretch the short one to the height of the tall one.
    for (const QString& text : {QStringLiteral("Short"), QStringLiteral("Taller content\nover\nthree lines")}) {
        auto* tall = new CardSurface(true);
        tall->setContent(bodyText(text));
        cards->addWidget(tall);
    }
    // Only the first card gets the staggered appearance, at index 0. The test lets the page settle
    // before it renders, so the picture shows the card after that motion.
    StaggeredAppearModifier::apply(card, 0);

    QHBoxLayout* callouts = row(page, QStringLiteral("CalloutBox: caution, destructive, admin, accent (0.08)"));
    // Same order as in the caption, since the callouts carry no label of their own to tell them
    // apart.
    const QColor tints[] = {ThemeSurface::caution(), ThemeSurface::destructive(), ThemeSurface::adminTint(), ThemeSurface::accent()};
    for (const QColor& tint : tints) {
        auto* callout = new CalloutBox(tint, 0.08);
        callout->setContent(bodyText(QStringLiteral("A short note.")));
        callouts->addWidget(callout);
    }

    QHBoxLayout* chrome = row(page, QStringLiteral("GlassChromePanel: rounded rectangle 18, capsule"));
    auto* dock = new GlassChromePanel(SurfaceShape::roundedRect(18));
    // Unlike the cards and callouts, a chrome panel is filled here through a layout installed
    // directly on it, and the margins keep the content off its curved edge.
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(14, 10, 14, 10);
    dockLayout->addWidget(bodyText(QStringLiteral("12 items selected")));
    dockLayout->addWidget(new PrimaryGlassButton(QStringLiteral("Review")));
    chrome->addWidget(dock);
    auto* capsule = new GlassChromePanel(SurfaceShape::capsule());
    auto* capsuleLayout = new QHBoxLayout(capsule);
    capsuleLayout->setContentsMargins(16, 8, 16, 8);
    capsuleLayout->addWidget(bodyText(QStringLiteral("Capsule chrome")));
    chrome->addWidget(capsule);
    chrome->addStretch();
}

void addBadges(QVBoxLayout* page)
{
    QHBoxLayout* badges = row(page, QStringLiteral("StatusBadge: safe, caution, irreversible, locked, admin"));
    for (StatusBadge::Kind kind : {StatusBadge::Kind::safe, StatusBadge::Kind::caution, StatusBadge::Kind::irreversible,
                                   StatusBadge::Kind::locked, StatusBadge::Kind::admin})
        badges->addWidget(new StatusBadge(kind));
    badges->addStretch();
}

void addBars(QVBoxLayout* page)
{
    page->addWidget(caption(QStringLiteral("AnimatedSegmentBar: (0.45, 0.2), (0.001, 0), (0.5, 0.002), (0.9, 0.4), (0, 0)")));
    // Beside one ordinary pair these are the edge cases: a first value close to zero, a second
    // value close to zero, a pair that adds up to 1.3 and so exceeds one, and a pair with nothing
    // in it.
    const std::pair<double, double> cases[] = {{0.45, 0.2}, {0.001, 0}, {0.5, 0.002}, {0.9, 0.4}, {0, 0}};
    for (const auto& [p, s] : cases) {
        QLinearGradient gradient(0, 0, 1, 0);
        // In object mode the coordinates 0 to 1 span the shape being filled, so the gradient runs
        // from its left edge to its right edge whatever its width in pixels.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, ThemeSurface::accent());
        gradient.setColorAt(1, QColor(0x38, 0xBD, 0xF8));
        auto* bar = new AnimatedSegmentBar({p, s, QBrush(gradient), ThemeSurface::caution(), ThemeSurface::track(), 8, 6});
        // Without a fixed width the vertical page layout could stretch each bar across the whole
        // page.
        bar->setFixedWidth(300);
        page->addWidget(bar);
    }
}

void addNotes(QVBoxLayout* page)
{
    QHBoxLayout* notes = row(page, QStringLiteral("WarningsDisclosure collapsed and expanded; DockerNoteCard: one runtime, two runtimes, DOCKER_HOST"));
    auto* collapsed = new WarningsDisclosure({QStringLiteral("/Users/a/Library/Caches/x")});
    // The last path appears twice on purpose of the picture: the expanded list is also shown with
    // a repeated entry.
    auto* expanded = new WarningsDisclosure({QStringLiteral("/var/folders/a"), QStringLiteral("/var/folders/b"),
                                             QStringLiteral("/var/folders/b")});
    expanded->setExpanded(true);
    auto* disclosures = new QVBoxLayout;
    disclosures->addWidget(collapsed);
    disclosures->addWidget(expanded);
    // Takes up the spare height of the row, so the two disclosures stay together at the top beside
    // taller cards.
    disclosures->addStretch();
    notes->addLayout(disclosures);
    // The three cards share the stretch factor 1 and so divide the spare width between them, while
    // the disclosures have none. They differ in the number of runtime names and, for the last, in
    // the flag that is true.
    notes->addWidget(new DockerNoteCard({4'200'000'000, 64'000'000'000, false, {QStringLiteral("Docker Desktop")}}), 1, Qt::AlignTop);
    notes->addWidget(new DockerNoteCard({9'000'000'000, 9'000'000'000, false, {QStringLiteral("Docker Desktop"), QStringLiteral("Docker Engine")}}), 1, Qt::AlignTop);
    notes->addWidget(new DockerNoteCard({0, 0, true, {QStringLiteral("Colima")}}), 1, Qt::AlignTop);
}

// The language is passed in because the titles go into plain labels as finished text and would not
// follow the environment by themselves.
void addPalette(QVBoxLayout* page, AppLanguage language)
{
    page->addWidget(caption(QStringLiteral("CategoryPalette: symbol in the category colour and title")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    int index = 0;
    for (CleanupCategoryKind kind : CleanupCategoryKinds::allCases) {
        auto* cell = new QLabel;
        const QImage icon = SymbolCatalog::image(QString::fromLatin1(CategoryPalette::entry(kind).symbol), 16, CategoryPalette::color(kind));
        cell->setPixmap(QPixmap::fromImage(icon));
        // Four categories fit on a grid row and each takes two columns, icon then title. Index 6
        // lands in row 6 / 4 = 1, with its icon in column (6 % 4) * 2 = 4 and its title in column
        // 5.
        grid->addWidget(cell, index / 4, (index % 4) * 2);
        grid->addWidget(bodyText(CategoryPalette::title(kind, language)), index / 4, (index % 4) * 2 + 1);
        ++index;
    }
    // Even columns hold icons and get stretch 0; odd columns hold titles and get stretch 1, so
    // spare width goes to the text.
    for (int column = 0; column < 8; ++column)
        grid->setColumnStretch(column, column % 2);
    page->addLayout(grid);
}

// Builds one whole gallery page for the given context. The caller owns the returned root, and the
// widgets placed through its layout become its children and are destroyed with it.
std::unique_ptr<QWidget> buildGallery(const DesignContext& context)
{
    auto root = std::make_unique<LiquidGlassBackdrop>();
    // The environment is on the root before any section is added, so a widget finds this context
    // as soon as it is placed in the page.
    DesignEnvironment::install(root.get())->setContext(context);
    auto* page = new QVBoxLayout(root.get());
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(10);
    addButtons(page);
    addSurfaces(page);
    addBadges(page);
    addBars(page);
    addNotes(page);
    addPalette(page, context.language);
    page->addStretch();
    // A starting size only: by Qt's default constraint the layout can raise a window above it when
    // the content needs more room.
    root->resize(1100, 1000);
    return root;
}

// Draws the whole symbol catalogue as a grid of icon and name, straight into an image with no
// widget involved.
QImage symbolSheet()
{
    const auto symbols = SymbolCatalog::all();
    constexpr int columns = 6;
    constexpr int cellWidth = 190;
    constexpr int cellHeight = 34;
    // The row count is rounded up: 13 symbols give (13 + 5) / 6 = 3 rows and a height of 102
    // pixels. An empty catalogue would give height 0 and thus a null image, which cannot be saved.
    QImage sheet(columns * cellWidth, static_cast<int>((symbols.size() + columns - 1) / columns) * cellHeight, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it has to be filled before anything is painted
    // on it.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(AppFont::font(AppFont::TextStyle::caption));
    painter.setPen(ThemeSurface::primaryText());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Cells fill row by row: symbol 8 gets x = (8 % 6) * 190 = 380 and y = (8 / 6) * 34 = 34.
        const int x = static_cast<int>(i % columns) * cellWidth;
        const int y = static_cast<int>(i / columns) * cellHeight;
        SymbolCatalog::paint(painter, QRectF(x + 6, y + 6, 20, 20), QString::fromLatin1(symbols[i].name), ThemeSurface::accentText());
        // The icon ends at x + 26, so the name starts 6 pixels after it; the width of 156 ends it
        // 2 pixels before the next cell.
        painter.drawText(QRectF(x + 32, y, cellWidth - 34, cellHeight), Qt::AlignVCenter, QString::fromLatin1(symbols[i].name));
    }
    return sheet;
}

} // namespace

TEST(DesignGallery, WritesAPictureOfEveryComponentInEachEnvironment)
{
    // Has to come before the pages are built, because their labels ask AppFont for fonts while
    // they are constructed.
    DesignTest::useInterfaceFont();
    // Must live until the last save, since its destructor removes the folder the pictures may be
    // in.
    QTemporaryDir scratch;
    const QString folder = DesignTest::galleryFolder(scratch.path());

    DesignContext standard;
    DesignContext accessible;
    // All three accessibility switches and the second language share one page, so two pictures
    // cover both settings.
    accessible.accessibility = {true, true, true};
    accessible.language = AppLanguage::vietnamese;
    const std::pair<const char*, DesignContext> pages[] = {{"gallery-standard.png", standard}, {"gallery-accessible-vi.png", accessible}};
    for (const auto& [name, context] : pages) {
        std::unique_ptr<QWidget> gallery = buildGallery(context);
        gallery->show();
        // Waits until finite animations have ended, so the picture shows final positions. On a
        // timeout the assertion leaves the test before a half-finished picture is saved.
        ASSERT_TRUE(DesignTest::settle(*gallery)) << "cards and bars never came to rest";
        const QImage picture = DesignTest::render(*gallery);
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }
    // Drawn once, outside the loop, because the sheet takes no context and would be the same for
    // both pages.
    const QString sheetPath = QDir(folder).filePath(QStringLiteral("gallery-symbols.png"));
    ASSERT_TRUE(symbolSheet().save(sheetPath));
}
