/*
 * Copies the thirty light and dark Style colours of the settings into the colour properties of one
 * tree viewer, then repaints it. A table of member-pointer pairs drives the copy, so
 * ApplyStyleColors is a single loop followed by one Repaint, made once every property holds its
 * new value.
 */
#include "app/tree_colors.h"

namespace app {
namespace {

// Holds the settings member to read and the viewer property to write, with no colour of its own,
// so each call takes the values the settings hold at that moment.
struct ColorPair {
  TColor TVantrelViewerStyleSettings::*key;
  widgets::TColor core::TVViewer::*property;
};

using S = TVantrelViewerStyleSettings;
using V = core::TVViewer;

constexpr ColorPair kPairs[] = {
    {&S::ContentEven, &V::ContentEvenColor},
    {&S::ContentOdd, &V::ContentOddColor},
    {&S::TreeLines, &V::TreeLinesColor},
    {&S::InformationPanel, &V::InformationPanelColor},
    {&S::SearchResultsFocused, &V::SearchResultsFocusedColor},
    {&S::SearchResults, &V::SearchResultsColor},
    {&S::String_, &V::StringColor},
    {&S::Object_, &V::ObjectColor},
    {&S::Boolean_, &V::BooleanColor},
    {&S::Number_, &V::NumberColor},
    {&S::TextLow, &V::TextLowColor},
    {&S::TextMedium, &V::TextMediumColor},
    {&S::TextHigh, &V::TextHighColor},
    {&S::FousedLine, &V::FousedLineColor},
    {&S::Crem, &V::CremColor},
    {&S::ContentEvenDark, &V::ContentEvenColorDark},
    {&S::ContentOddDark, &V::ContentOddColorDark},
    {&S::TreeLinesDark, &V::TreeLinesColorDark},
    {&S::InformationPanelDark, &V::InformationPanelColorDark},
    {&S::SearchResultsFocusedDark, &V::SearchResultsFocusedColorDark},
    {&S::SearchResultsDark, &V::SearchResultsColorDark},
    {&S::StringDark, &V::StringColorDark},
    {&S::ObjectDark, &V::ObjectColorDark},
    {&S::BooleanDark, &V::BooleanColorDark},
    {&S::NumberDark, &V::NumberColorDark},
    {&S::TextLowDark, &V::TextLowColorDark},
    {&S::TextMediumDark, &V::TextMediumColorDark},
    {&S::TextHighDark, &V::TextHighColorDark},
    {&S::FousedLineDark, &V::FousedLineColorDark},
    {&S::CremDark, &V::CremColorDark},
};

}  // namespace

// Writes the viewer in table order and only reads the settings.
void ApplyStyleColors(const TVantrelViewerStyleSettings& style, core::TVViewer& viewer) {
  for (const ColorPair& p : kPairs) viewer.*p.property = style.*p.key;
  viewer.Repaint();
}

}  // namespace app
