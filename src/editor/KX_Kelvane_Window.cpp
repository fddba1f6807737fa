/*
 * Builds and runs the plugin's main editor surface: the constructor creates every child control,
 * wires the window in as listener for each one and ends with setSize, which lays them out through
 * resized at fixed layout constants. User actions reach processor parameters through the listener
 * callbacks, each inside a begin/end change gesture, and mark the preset modified.
 * refreshFromProcessor pulls processor state back into the controls without notifications, copies
 * locks to the processor, and compares the processor's stateGeneration with seenStateGeneration to
 * spot a host restore. Every path that loads or saves a preset itself takes the new generation
 * first, so its own load is not mistaken for a host restore. Save, delete and revert run through
 * one async file chooser or one alert at a time, held in saveChooser and openAlert, whose
 * callbacks reach the window only through SafePointers and which the destructor closes.
 */
#include "editor/KX_Kelvane_Window.h"

#include "core/KX_NewFloatParameter.h"
#include "core/KelvaneAudioProcessor.h"
#include "core/PluginIdentity.h"
#include "editor/MakerPages.h"
#include "editor/ReadoutText.h"
#include "resources/Artwork.h"
#include "resources/Typefaces.h"
#include "ui/KX_ControlContextualMenu.h"
#include "ui/KnobPopupEditorComponent.h"
#include "ui/MenuColourScheme.h"

#include <future>

namespace tessmark
{
using namespace editorlayout;

namespace
{
// Age limit in milliseconds: an editor built less than this long after the processor's
// creationTime sets startupResync, and its first refreshFromProcessor resyncs the preset menu once
// more.
constexpr int kStartupResyncMs = 500;

// Takes a packed 0xAARRGGBB value and replaces its alpha, so withAlpha(kColourDark, 0xd9) gives
// that colour at 217/255, about 85% opacity.
juce::Colour withAlpha(juce::uint32 argb, juce::uint8 alpha)
{
    return juce::Colour(argb).withAlpha(alpha);
}

// Clears the background, outline and button fills so only text and arrow are drawn; passing
// transparentBlack as the arrow colour hides the arrow as well, as the logo and algorithm menus
// do.
void makeTransparent(juce::ComboBox& box, juce::Colour text, juce::Colour arrow)
{
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour(juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    box.setColour(juce::ComboBox::arrowColourId, arrow);
    box.setColour(juce::ComboBox::textColourId, text);
}
} // namespace

// Steps run in order, and the knob strip decode starts first so that it overlaps every step up to
// 15, where get() waits for it if it has not finished. presetMenu and settingsWindow take the
// processor and its settings in the initialiser list, before the body.
KX_Kelvane_Window::KX_Kelvane_Window(KelvaneAudioProcessor& owner)
    : processor(owner), presetMenu(owner), settingsWindow(*this, owner.getSettings())
{
    // The knob strip is the largest picture to decode on a first opening: it decodes beside the rest
    // of the construction instead of before or after it.
    auto knobStripLoading = std::async(std::launch::async, [] { return resources::knobStrip(); });

    // 1. A window built right after the processor may come before a host's first state.
    startupResync = juce::Time::getMillisecondCounter() - processor.creationTime < kStartupResyncMs;
    // Tab and arrow focus stays inside the window and follows the explicit focus orders assigned
    // near the end of the constructor.
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
    setTitle("Kelvane");

    // 2. The about box and the settings window are members, built before the body runs.

    // 3. Look and feel, then the menu colours.
    mainLookAndFeel = std::make_unique<pluginLookAndFeel>();
    // Two owned look-and-feels: the main one for the logo menu, preset menu and version label, the
    // label one for the algorithm label, algorithm menu and value readout. The destructor detaches
    // them from every one of these before the unique_ptrs destroy them.
    labelLookAndFeel = std::make_unique<TarnwellLookAndFeel>();
    setLookAndFeel(mainLookAndFeel.get());
    applyMenuColourScheme(*mainLookAndFeel, juce::Colour(kColourDark), juce::Colour(kColourLight));
    applyMenuColourScheme(*labelLookAndFeel, juce::Colour(kColourDark), juce::Colour(kColourLight), 0xf2,
                          MenuColourRows::withoutHeaderAndEditorText);

    // 4. The word mark, recoloured.
    logo = resources::logo();
    // resources::logo() can yield null, and resized checks the pointer the same way before using
    // it.
    if (logo != nullptr)
    {
        addAndMakeVisible(*logo);
        logo->replaceColour(juce::Colours::black, juce::Colour(kColourDark));
        // The logo takes no clicks, so every click over it lands on the transparent logoMenu laid
        // on the same rectangle.
        logo->setInterceptsMouseClicks(false, false);
    }

    // 5. The logo menu: invisible, over the logo.
    addAndMakeVisible(logoMenu);
    logoMenu.addListener(this);
    logoMenu.setEditableText(false);
    logoMenu.setLookAndFeel(mainLookAndFeel.get());
    // Light text and a transparent arrow, over transparent fills: the box itself does not show,
    // only the logo under it.
    makeTransparent(logoMenu, juce::Colour(kColourLight), juce::Colours::transparentBlack);
    // Entries here are actions, so arrow keys must not select one and fire it; from the keyboard
    // the menu can only be opened.
    logoMenu.arrowKeysSelect = false;
    logoMenu.setTitle("Kelvane menu");
    logoMenu.setDescription("Web pages, about, settings and editor size");
    {
        // ComboBox::addItem takes (text, id) while PopupMenu::addItem on the root menu takes (id,
        // text). Items added to the root menu and its submenus return through the combo box's
        // selected id, which comboBoxChanged hands to handleLogoMenu.
        logoMenu.addItem("Visit Tessmark Website", kVisitWebsite);
        logoMenu.addItem("Open Online Manual", kOpenManual);
        logoMenu.addSeparator();
        auto* root = logoMenu.getRootMenu();
        juce::PopupMenu online;
        online.addItem(kYouTube, "Tessmark YouTube");
        online.addItem(kFacebookPage, "Facebook Page");
        online.addItem(kFacebookGroup, "Facebook User Group");
        root->addSubMenu("Tessmark Online", online);
        root->addSeparator();
        root->addItem(kAbout, "About");
        root->addSeparator();
        root->addItem(kSettings, "Settings");
        root->addSeparator();
        juce::PopupMenu size;
        size.addItem(kSizeSmall, "Small");
        size.addItem(kSizeDefault, "Default");
        size.addItem(kSizeBig, "Big");
        root->addSubMenu("Size", size);
    }

    // 6. The preset selector.
    auto& settings = processor.getSettings();
    // The index is cleared before the rebuild; syncPresetMenu below then moves it to the loaded
    // preset.
    presetMenu.catalogue.currentIndex = 0;
    presetMenu.catalogue.rebuildCatalogue(settings.presetsPath);
    addAndMakeVisible(presetMenu);
    presetMenu.setName("presetMenu");
    presetMenu.setEditableText(false);
    presetMenu.setJustificationType(juce::Justification::centred);
    presetMenu.setLookAndFeel(mainLookAndFeel.get());
    makeTransparent(presetMenu, juce::Colour(kColourDark), juce::Colour(0xffececec));
    presetMenu.setTextWhenNothingSelected("Default");
    // showText only changes the shown name, while showEntry also loads the entry. Both set text
    // with dontSendNotification, so neither raises a change notification.
    presetMenu.catalogue.showText = [this](const juce::String& text)
    { presetMenu.setText(text, juce::dontSendNotification); };
    presetMenu.catalogue.showEntry = [this](int index, const juce::String& text)
    {
        presetMenu.setText(text, juce::dontSendNotification);
        loadCatalogueEntry(index);
    };
    // Choosing from the list and stepping from the catalogue go through the same window methods as
    // the bar buttons, so the modified flags and generation are handled alike.
    presetMenu.onEntryChosen = [this](int index) { loadCatalogueEntry(index); };
    presetMenu.onStep = [this](int direction) { stepPreset(direction); };
    // Taken before the first sync, so refreshFromProcessor only reacts to restores that happen
    // after the editor exists.
    seenStateGeneration = processor.stateGeneration.load();
    syncPresetMenu();

    // 7. The preset bar.
    for (int i = 0; i < kNumPresetBarButtons; ++i)
    {
        const auto& spec = kBarButtons[i];
        // Each bar button comes from its kBarButtons entry; its face is a single glyph drawn in
        // the icon typeface at the entry's height, which resized sets again on every layout.
        auto button = std::make_unique<KX_TextButton>(juce::Colour(kColourDark), juce::Colour(kColourDark));
        addAndMakeVisible(*button);
        button->setName(spec.name);
        button->setButtonText(juce::String::charToString(spec.glyph));
        button->laf.font = juce::Font(resources::iconTypeface()).withHeight(spec.fontHeight);
        button->addListener(this);
        // Each click flips the button's toggle state before buttonClicked runs.
        button->setClickingTogglesState(true);
        button->helpPopupEnabled = true;
        button->popupParent = this;
        button->helpText = spec.helpText;
        button->setTitle(spec.helpText);
        button->laf.setColour(juce::BubbleComponent::backgroundColourId, withAlpha(kColourDark, 0xd9));
        button->laf.setColour(juce::BubbleComponent::outlineColourId, withAlpha(kColourLight, 0xd9));
        button->laf.setColour(juce::TooltipWindow::textColourId, withAlpha(kColourLight, 0xd9));
        // Slot i matches the kRandomise, kReset, kPrevious, kNext, kSave and kDelete indexes used
        // by resized, buttonClicked and the focus order.
        barButtons[static_cast<size_t>(i)] = std::move(button);
    }

    // 8. The version.
    addAndMakeVisible(versionLabel);
    versionLabel.setName("pluginVersion");
    // Built from the identity constants and set again on every refreshFromProcessor.
    updateVersionLabel();
    versionLabel.setJustificationType(juce::Justification::centred);
    versionLabel.setLookAndFeel(mainLookAndFeel.get());
    versionLabel.setColour(juce::Label::textColourId, juce::Colour(kColourDark));

    // 9. The news bell, only for an instance whose news feed runs.
    newsFeed.bellColour = juce::Colour(kColourDark);
    newsFeed.helpPopupEnabled = true;
    newsFeed.popupParent = this;
    newsFeed.helpText = "News";
    newsFeed.bellFontSize = 24;
    // Added hidden and shown only when processor.newsFeedEnabled is set; resized and
    // refreshFromProcessor check the same flag before placing or syncing it.
    addChildComponent(newsFeed);
    newsFeed.setVisible(processor.newsFeedEnabled);

    // 10. The background.
    backgroundImage = resources::background();
    // The image is kept in backgroundImage as well, because resized assigns it again and sizes the
    // component to it.
    background.image = backgroundImage;
    addAndMakeVisible(background);
    background.setName("Plugin BG");

    // 11. The menu colours while the editor is shown.
    applyMenuColourScheme(*mainLookAndFeel, juce::Colour(kMenuDark), juce::Colour(kMenuLight), kMenuAlpha);
    applyMenuColourScheme(*labelLookAndFeel, juce::Colour(kMenuDark), juce::Colour(kMenuLight), kMenuAlpha,
                          MenuColourRows::withoutHeaderAndEditorText);

    // 12. - 14. The algorithm section.
    addAndMakeVisible(algoLabel);
    algoLabel.setName("algoLabel");
    algoLabel.setText("ALGORITHM: ", juce::dontSendNotification);
    algoLabel.setJustificationType(juce::Justification::left);
    algoLabel.setLookAndFeel(labelLookAndFeel.get());
    algoLabel.setColour(juce::Label::textColourId, juce::Colour(kLabelText));

    addAndMakeVisible(algoMenu);
    algoMenu.addListener(this);
    algoMenu.setEditableText(false);
    algoMenu.setLookAndFeel(labelLookAndFeel.get());
    makeTransparent(algoMenu, juce::Colour(kLabelText), juce::Colours::transparentBlack);
    algoMenu.setTitle("Algorithm");
    for (const auto& item : kAlgorithmMenu)
        algoMenu.addItem(item.text, item.id);
    // Menu ids are algorithm + 1 because a ComboBox id of 0 means nothing selected: algorithm 0
    // shows as id 1. Without notification, so no change is sent back through comboBoxChanged.
    algoMenu.setSelectedId(processor.getCurrentAlgorithm() + 1, juce::dontSendNotification);

    addAndMakeVisible(paramLabel);
    paramLabel.setName("paramLabel");
    paramLabel.setTitle("Value");
    paramLabel.setJustificationType(juce::Justification::left);
    paramLabel.setLookAndFeel(labelLookAndFeel.get());
    paramLabel.setColour(juce::Label::textColourId, juce::Colour(kLabelText));

    // The live picture of the sound under the version label.
    decayPanel = std::make_unique<DecayPanel>(processor);
    addAndMakeVisible(*decayPanel);

    // 15. The knobs, all on one shared strip.
    const auto strip = knobStripLoading.get();
    // Waits for the background decode if it is still running; the same strip is passed to every
    // knob.
    for (int i = 0; i < kNumKnobs; ++i)
    {
        const auto& spec = kKnobs[i];
        auto& parameter = processor.getParameter(spec.parameter);
        auto knob = std::make_unique<FilmStripKnob>(strip, &parameter);
        addAndMakeVisible(*knob);
        knob->setName(spec.name);
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob->setTextValueSuffix({});
        knob->addListener(this);
        knob->addGestureListener(this);
        knob->setTitle(parameter.getName(64));
        // Knobs work in the parameter's normalised 0..1 space, with an interval of 0 for
        // continuous travel, so sliderValueChanged passes the slider value straight to
        // setValueNotifyingHost.
        knob->setRange(0.0, 1.0, 0.0);
        // Alt plus double-click returns the knob to the parameter's normalised default.
        knob->setDoubleClickReturnValue(true, static_cast<double>(parameter.getDefaultValue()),
                                        juce::ModifierKeys::altModifier);
        knob->setAlpha(1.0f);
        // Set quietly so the first sync does not push a value back to the host.
        knob->setValue(static_cast<double>(parameter.getValue()), juce::dontSendNotification);
        knobs[static_cast<size_t>(i)] = std::move(knob);
    }

    // 16.
    param1Prefix = kAlgorithmLabels[kRoom].prefix1;
    // Room prefixes and plates are placeholders until the forced updateAlgorithmLabels at the end
    // replaces them with those of the current algorithm.
    param2Prefix = kAlgorithmLabels[kRoom].prefix2;

    // 17. The switches.
    for (int i = 0; i < kNumSwitches; ++i)
        switches[static_cast<size_t>(i)] = makeSwitch(kSwitches[i]);
    // Kept apart from switches: switchIndexOf never finds it, buttonClicked tests it separately,
    // and neither the lock copy nor randomise touches it.
    hqSwitch = makeSwitch(kHqSwitch);
    hqSwitch->setTitle("HQ");
    hqSwitch->setDescription("Runs the reverb at twice the host's sample rate");

    // 18. The name plates.
    param1Plate.image = resources::plate(kAlgorithmLabels[kRoom].plate1);
    param2Plate.image = resources::plate(kAlgorithmLabels[kRoom].plate2);
    addAndMakeVisible(param1Plate);
    addAndMakeVisible(param2Plate);

    // 19. Each knob's value field lives in the window, above the knobs.
    for (auto it = knobs.rbegin(); it != knobs.rend(); ++it)
    {
        // Walking backwards adds the first knob's value field last, so it sits above the later
        // ones, and all of them above every knob added before.
        auto& knob = **it;
        knob.popupParent = this;
        knob.popupEditor = std::make_unique<FilmStripKnob::KnobPopupEditorComponent>(*this, knob);
        addChildComponent(*knob.popupEditor);
        knob.contextMenuEnabled = true;
    }

    // 20. Locks outlive the editor in the processor.
    for (const auto& knob : knobs)
        knob->parameter->setLocked(processor.parameterLocks[static_cast<size_t>(knob->parameterIndex)]);
    // Knobs always take their lock from processor.parameterLocks by parameterIndex; switches only
    // when their context menu is enabled, which matches copyLocksToProcessor writing false for
    // switches without one.
    for (const auto& button : switches)
        if (button->contextMenuEnabled)
            button->parameter->setLocked(
                processor.parameterLocks[static_cast<size_t>(button->parameterIndex)]);

    // 21. The about box is added here, hidden.
    addChildComponent(aboutBox);

    // Keyboard focus follows the layout: the logo, the preset bar from left to right, the algorithm,
    // the knobs row by row, the switches.
    int order = 1;
    // Numbering from 1 follows the screen: logo, randomise, reset, previous, the preset name,
    // next, save, delete, then algorithm, HQ, the knobs and the switches.
    logoMenu.setExplicitFocusOrder(order++);
    for (const int which : {kRandomise, kReset, kPrevious})
        barButtons[static_cast<size_t>(which)]->setExplicitFocusOrder(order++);
    presetMenu.setExplicitFocusOrder(order++);
    for (const int which : {kNext, kSave, kDelete})
        barButtons[static_cast<size_t>(which)]->setExplicitFocusOrder(order++);
    algoMenu.setExplicitFocusOrder(order++);
    hqSwitch->setExplicitFocusOrder(order++);
    for (auto& knob : knobs)
        knob->setExplicitFocusOrder(order++);
    for (auto& button : switches)
        button->setExplicitFocusOrder(order++);

    // 22.
    updateAlgorithmLabels(true);
    // The forced label update just above runs whatever lastAlgorithm holds; setSize then runs
    // resized to place everything at the base layout.
    setSize(kBaseWidth, kBaseHeight);
}

// The button is resized to fit the off image; the on image is the down image, which an ImageButton
// also draws while toggled on, and there is no hover image. Its starting state reads the parameter
// as on above 0.5, and resized sets only its top-left corner.
std::unique_ptr<KX_ImageButton> KX_Kelvane_Window::makeSwitch(const Switch& spec)
{
    auto& parameter = processor.getParameter(spec.parameter);
    auto button = std::make_unique<KX_ImageButton>(&parameter);
    addAndMakeVisible(*button);
    const auto off = resources::switchImage(spec.art, false);
    const auto on = resources::switchImage(spec.art, true);
    button->setImages(true, true, true, off, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                      juce::Colours::transparentBlack, on, 1.0f, juce::Colours::transparentBlack, 0.0f);
    button->addListener(this);
    button->setClickingTogglesState(true);
    button->setTooltip(spec.tooltip);
    button->setToggleState(parameter.getValue() > 0.5f, juce::dontSendNotification);
    return button;
}

// Dialogs go first, then menus, then listeners, then look-and-feels, all before members are
// destroyed.
KX_Kelvane_Window::~KX_Kelvane_Window()
{
    // A host may close the editor while a dialog is open: the dialogs go with it, and their callbacks,
    // which hold only safe pointers to the window, find it gone.
    saveChooser.reset();
    // Ending with result 0 makes the alert callback's result == 1 test fail, so its onOk action
    // never runs.
    if (openAlert != nullptr)
        openAlert->exitModalState(0);

    // An open menu of ours (a child of the window, drawn with its look and feel) goes before them.
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
    {
        // Walks the modal stack from the top and dismisses the active menus once on finding any
        // modal component inside this window.
        if (isParentOf(juce::Component::getCurrentlyModalComponent(i)))
        {
            juce::PopupMenu::dismissAllActiveMenus();
            break;
        }
    }

    // Removed while the window is whole, so no knob calls back into it while members are torn
    // down.
    for (auto& knob : knobs)
    {
        knob->removeListener(this);
        knob->removeGestureListener(this);
    }
    // The window and the six children given a look and feel are detached from it before the owning
    // unique_ptrs delete it.
    setLookAndFeel(nullptr);
    for (juce::Component* child :
         {static_cast<juce::Component*>(&logoMenu), static_cast<juce::Component*>(&presetMenu),
          static_cast<juce::Component*>(&versionLabel), static_cast<juce::Component*>(&algoLabel),
          static_cast<juce::Component*>(&algoMenu), static_cast<juce::Component*>(&paramLabel)})
        child->setLookAndFeel(nullptr);
}

//==============================================================================
void KX_Kelvane_Window::resized()
{
    // The about box covers the whole window so that, once shown, it hides every control.
    aboutBox.setBounds(getLocalBounds());
    if (logo != nullptr)
    {
        // The logo is fitted to its own size times kLogoScale at the logo menu's top-left, for
        // example 200 by 80 at a scale of 0.5 gives 100 by 40. A drawable reporting no size is
        // fitted to the logo menu rectangle instead.
        const float w = static_cast<float>(logo->getWidth()) * kLogoScale;
        const float h = static_cast<float>(logo->getHeight()) * kLogoScale;
        if (w > 0.0f && h > 0.0f)
            logo->setTransformToFit({static_cast<float>(kLogoMenu.x), static_cast<float>(kLogoMenu.y), w, h},
                                    juce::RectanglePlacement::centred);
        else
            logo->setTransformToFit(kLogoMenu.toRectangle().toFloat(), juce::RectanglePlacement::centred);
    }

    logoMenu.setBounds(kLogoMenu.toRectangle());

    // The preset menu's left edge is half the window width minus 225: a window 800 wide puts it at
    // x = 175.
    const auto pm = juce::Rectangle<int>(static_cast<int>(static_cast<float>(getWidth()) / 2.0f - 225.0f),
                                         kPresetMenuY, kPresetMenuWidth, kPresetMenuHeight);
    presetMenu.setBounds(pm);

    // Bar buttons are squares as tall as the preset menu. With side 30, x 175 and right edge 625:
    // previous at 145, reset 115, randomise 85, next 625, save 655, delete 685.
    const int side = pm.getHeight();
    const auto place = [this, side](int which, int x)
    {
        auto& button = *barButtons[static_cast<size_t>(which)];
        button.laf.font = button.laf.font.withHeight(kBarButtons[which].fontHeight);
        button.setBounds(x, kPresetMenuY, side, side);
    };
    place(kPrevious, pm.getX() - side);
    place(kNext, pm.getRight());
    place(kSave, pm.getRight() + side);
    place(kDelete, pm.getRight() + 2 * side);
    place(kReset, pm.getX() - 2 * side);
    place(kRandomise, pm.getX() - 3 * side);
    // The 80 by 80 bell sits at the top and overlaps the delete button's right edge by 20 pixels.
    if (processor.newsFeedEnabled)
        newsFeed.setBounds(barButtons[kDelete]->getRight() - 20, 0, 80, 80);

    versionLabel.setFont(juce::Font(resources::regularTypeface()).withHeight(10.0f));
    versionLabel.setBounds(kVersionLabel.toRectangle());

    // The image is assigned again, sized to its own pixels and sent behind every other child.
    background.image = backgroundImage;
    background.scale = 1.0f;
    background.repaint();
    background.setBounds(0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
    background.toBack();

    algoLabel.setBounds(kAlgoLabel.toRectangle());
    algoMenu.setBounds(kAlgoMenu.toRectangle());
    paramLabel.setBounds(kParamLabel.toRectangle());
    decayPanel->setBounds(kDecayDisplay.toRectangle());

    for (int i = 0; i < kNumKnobs; ++i)
    {
        auto& knob = *knobs[static_cast<size_t>(i)];
        // Each knob is as large as one frame of its strip, frameWidth by frameHeight.
        knob.setBounds(kKnobs[i].x, kKnobs[i].y, knob.frameWidth, knob.frameHeight);
    }
    for (int i = 0; i < kNumSwitches; ++i)
        switches[static_cast<size_t>(i)]->setTopLeftPosition(kSwitches[i].x, kSwitches[i].y);
    hqSwitch->setTopLeftPosition(kHqSwitch.x, kHqSwitch.y);

    param1Plate.setBounds(kParam1Plate.toRectangle());
    param2Plate.setBounds(kParam2Plate.toRectangle());
}

//==============================================================================
int KX_Kelvane_Window::knobIndexOf(const juce::Slider* slider) const
{
    // Linear search by pointer; -1 means the slider is not one of this window's knobs, and every
    // slider callback returns on it.
    for (int i = 0; i < kNumKnobs; ++i)
        if (knobs[static_cast<size_t>(i)].get() == slider)
            return i;
    return -1;
}

int KX_Kelvane_Window::switchIndexOf(const juce::Button* button) const
{
    // Like knobIndexOf; the HQ switch is not in switches, so it gives -1 for it.
    for (int i = 0; i < kNumSwitches; ++i)
        if (switches[static_cast<size_t>(i)].get() == button)
            return i;
    return -1;
}

void KX_Kelvane_Window::markPresetModified()
{
    // Sets the stored flag and the catalogue's visible mark together so they stay in agreement.
    processor.getSettings().presetModified = true;
    presetMenu.catalogue.setPresetModified(true);
}

// One gesture around a single jump, for discrete changes such as the algorithm and the switches;
// knob drags bracket their gestures through knobGestureStarted and knobGestureEnded instead.
void KX_Kelvane_Window::setParameterWithGesture(KX_FloatParameterBase& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(value);
    parameter.endChangeGesture();
    markPresetModified();
    repaint();
}

void KX_Kelvane_Window::sliderValueChanged(juce::Slider* slider)
{
    // Every value during a drag goes straight to the host; the gesture around it is opened and
    // closed by the knob gesture callbacks.
    const int index = knobIndexOf(slider);
    if (index >= 0)
        processor.getParameter(kKnobs[index].parameter)
            .setValueNotifyingHost(static_cast<float>(slider->getValue()));
}

void KX_Kelvane_Window::sliderDragStarted(juce::Slider* slider)
{
    // The readout follows the knob in hand even before it moves.
    const int index = knobIndexOf(slider);
    if (index >= 0)
        processor.noteParameterChanged(kKnobs[index].parameter);
}

// Nothing to do: the gesture is closed in knobGestureEnded.
void KX_Kelvane_Window::sliderDragEnded(juce::Slider*) {}

// The knob reports a gesture only once its value really changes, so a click that moves nothing neither
// marks the preset nor leaves an empty gesture in the host's automation.
void KX_Kelvane_Window::knobGestureStarted(FilmStripKnob& knob)
{
    // Opens the host gesture that sliderValueChanged values fall into and marks the preset
    // modified once per gesture.
    const int index = knobIndexOf(&knob);
    if (index < 0)
        return;
    processor.getParameter(kKnobs[index].parameter).beginChangeGesture();
    markPresetModified();
}

void KX_Kelvane_Window::knobGestureEnded(FilmStripKnob& knob)
{
    // Closes the gesture opened in knobGestureStarted.
    const int index = knobIndexOf(&knob);
    if (index >= 0)
        processor.getParameter(kKnobs[index].parameter).endChangeGesture();
}

void KX_Kelvane_Window::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &algoMenu)
    {
        const int id = algoMenu.getSelectedId();
        // Rejects an id out of range or the algorithm already running, so picking the current one
        // again makes no gesture and leaves the preset unmarked. Id 3 becomes algorithm 2, which
        // the type parameter's range converts to its normalised value.
        if (id < 1 || id > kNumAlgorithms || id - 1 == processor.getCurrentAlgorithm())
            return;
        auto& type = processor.getParameter(kType);
        setParameterWithGesture(type, type.getRange().convertTo0to1(static_cast<float>(id - 1)));
    }
    else if (box == &logoMenu)
    {
        const int id = logoMenu.getSelectedId();
        // The selection is cleared at once so the box never holds an entry and the same item
        // chosen again still counts as a change; id 0 is that cleared state.
        logoMenu.setSelectedId(0, juce::dontSendNotification);
        if (id != 0)
            handleLogoMenu(id);
    }
}

void KX_Kelvane_Window::buttonClicked(juce::Button* button)
{
    const int switchIndex = switchIndexOf(button);
    // Switches flip the parameter, not the button state: a value above 0.5 becomes 0, any other
    // becomes 1.
    if (switchIndex >= 0 || button == hqSwitch.get())
    {
        auto& parameter = processor.getParameter(switchIndex >= 0 ? kSwitches[switchIndex].parameter : kHQ);
        setParameterWithGesture(parameter, parameter.getValue() > 0.5f ? 0.0f : 1.0f);
        return;
    }

    // Bar buttons are told apart by pointer. Delete gets the current catalogue path only when it
    // is absolute; otherwise an empty File, which deletePreset rejects.
    auto isBar = [this, button](int which) { return button == barButtons[static_cast<size_t>(which)].get(); };
    if (isBar(kPrevious))
        stepPreset(-1);
    else if (isBar(kNext))
        stepPreset(1);
    else if (isBar(kSave))
        savePresetAs();
    else if (isBar(kDelete))
        deletePreset(juce::File::isAbsolutePath(presetMenu.catalogue.paths[presetMenu.catalogue.currentIndex])
                         ? juce::File(presetMenu.catalogue.paths[presetMenu.catalogue.currentIndex])
                         : juce::File());
    else if (isBar(kRandomise))
        randomise();
    else if (isBar(kReset))
        revertPreset();
}

//==============================================================================
void KX_Kelvane_Window::copyLocksToProcessor()
{
    // Context menus that exist are gathered and null ones dropped, so any pending unlock-all
    // request applies to all of them before the locks are read.
    juce::Array<KX_ControlContextualMenu*> holders;
    for (const auto& knob : knobs)
        holders.add(knob->contextMenu.get());
    for (const auto& button : switches)
        holders.add(button->contextMenu.get());
    holders.removeAllInstancesOf(nullptr);
    KX_ControlContextualMenu::applyUnlockAllRequests(holders);

    // Knob locks are copied as they stand; a switch counts as locked only if its context menu is
    // enabled.
    for (const auto& knob : knobs)
        processor.parameterLocks[static_cast<size_t>(knob->parameterIndex)] = knob->parameter->isLocked();
    for (const auto& button : switches)
        processor.parameterLocks[static_cast<size_t>(button->parameterIndex)] =
            button->contextMenuEnabled && button->parameter->isLocked();
}

void KX_Kelvane_Window::updateVersionLabel()
{
    versionLabel.setText(juce::String(identity::vendorName) + " " + identity::productName + " - v" +
                             identity::versionString,
                         juce::dontSendNotification);
}

// Order matters: the one-off startup resync, locks and labels, then quiet control syncs, readout
// and panels, and last the generation check.
void KX_Kelvane_Window::refreshFromProcessor()
{
    // Runs once, on the first refresh of an early-built editor, after the host has had time to
    // deliver its first state.
    if (startupResync)
    {
        syncPresetMenu();
        repaint();
        startupResync = false;
    }

    copyLocksToProcessor();
    updateVersionLabel();

    // The same algorithm + 1 mapping as the constructor.
    algoMenu.setSelectedId(processor.getCurrentAlgorithm() + 1, juce::dontSendNotification);

    // Quiet syncs, so values the host set are not echoed back through sliderValueChanged or
    // buttonClicked.
    for (auto& knob : knobs)
        knob->setValue(static_cast<double>(knob->parameter->getValue()), juce::dontSendNotification);
    for (auto& button : switches)
        button->setToggleState(button->parameter->getValue() > 0.5f, juce::dontSendNotification);
    hqSwitch->setToggleState(hqSwitch->parameter->getValue() > 0.5f, juce::dontSendNotification);

    updateAlgorithmLabels(false);
    updateReadout();
    decayPanel->update();
    if (processor.newsFeedEnabled)
        newsFeed.syncNewsFeed(processor.getNewsFeed());

    // A host restored a state (or undid) while the editor is open.
    const auto generation = processor.stateGeneration.load();
    // A changed generation means a state came from outside the editor: the modified flags are
    // cleared and the preset menu shows what is loaded now.
    if (generation != seenStateGeneration)
    {
        seenStateGeneration = generation;
        processor.getSettings().presetModified = false;
        presetMenu.catalogue.modified = false;
        syncPresetMenu();
    }
}

void KX_Kelvane_Window::updateReadout()
{
    int parameterIndex = -1;
    // The hovered knob wins, searched from the last; with none hovered, the last parameter the
    // processor saw change.
    for (int i = kNumKnobs; --i >= 0;)
    {
        if (knobs[static_cast<size_t>(i)]->hovered)
        {
            parameterIndex = kKnobs[i].parameter;
            break;
        }
    }
    if (parameterIndex < 0)
        parameterIndex = processor.getLastChangedParameterIndex();
    paramLabel.setText(readoutFor(parameterIndex), juce::dontSendNotification);
}

juce::String KX_Kelvane_Window::readoutFor(int parameterIndex)
{
    // HQ has no knob, so its readout is built here from the on test used everywhere else, a value
    // above 0.5.
    if (parameterIndex == kHQ)
        return juce::String("HQ: ") + (processor.getParameter(kHQ).getValue() > 0.5f ? "ON" : "OFF");

    for (int i = 0; i < kNumKnobs; ++i)
    {
        if (kKnobs[i].parameter != parameterIndex)
            continue;
        auto& knob = *knobs[static_cast<size_t>(i)];
        // A knob's own prefix from kKnobs wins; otherwise param1 and param2 use the prefixes of
        // the current algorithm.
        const juce::String prefix = kKnobs[i].prefix != nullptr ? juce::String(kKnobs[i].prefix)
                                    : parameterIndex == kParam1 ? param1Prefix
                                                                : param2Prefix;
        // The time knob shows its decay in milliseconds via decayText, and only when its parameter
        // is a KX_NewFloatParameter.
        if (auto* time = dynamic_cast<KX_NewFloatParameter*>(knob.parameter);
            time != nullptr && parameterIndex == kTime)
            return prefix + readout::decayText(time->getDecayMs());
        return prefix +
               readout::ledText(knob.getTextFromValue(static_cast<double>(knob.parameter->getValue())));
    }
    // Parameters with no knob and not HQ, such as the other switches, give an empty readout.
    return {};
}

void KX_Kelvane_Window::updateAlgorithmLabels(bool force)
{
    const int algorithm = processor.getCurrentAlgorithm();
    // Work only when the algorithm changed or the caller forces it; lastAlgorithm is updated
    // either way.
    if (algorithm != lastAlgorithm || force)
    {
        if (juce::isPositiveAndBelow(algorithm, kNumAlgorithms))
        {
            // Both prefixes and both plates come from the same kAlgorithmLabels row, so they
            // always match.
            const auto& labels = kAlgorithmLabels[algorithm];
            param1Prefix = labels.prefix1;
            param2Prefix = labels.prefix2;
            param1Plate.image = resources::plate(labels.plate1);
            param2Plate.image = resources::plate(labels.plate2);
            // A screen reader names the two knobs as their plates do.
            for (const auto& [index, name] :
                 {std::pair{kParam1, labels.name1}, std::pair{kParam2, labels.name2}})
                for (auto& knob : knobs)
                    if (knob->parameterIndex == index && knob->getTitle() != name)
                        knob->setTitle(name);
        }
        else
        {
            // An algorithm outside 0..kNumAlgorithms-1 leaves both plates blank.
            param1Plate.image = {};
            param2Plate.image = {};
        }
        param1Plate.repaint();
        param2Plate.repaint();
        repaint();
    }
    lastAlgorithm = algorithm;
}

void KX_Kelvane_Window::syncPresetMenu()
{
    // Selects the loaded preset, ticks it, copies the processor's preset name and shows the stored
    // modified flag.
    auto& catalogue = presetMenu.catalogue;
    catalogue.selectLoadedPreset();
    catalogue.tickEntry(catalogue.currentIndex);
    currentPresetName = processor.presetName;
    catalogue.setPresetModified(processor.getSettings().presetModified);
}

//==============================================================================
void KX_Kelvane_Window::loadCatalogueEntry(int index)
{
    auto& catalogue = presetMenu.catalogue;
    // On success the modified flags are cleared and the current generation taken, so
    // refreshFromProcessor does not treat this load as a host restore.
    if (catalogue.loadCatalogueEntry(index))
    {
        processor.getSettings().presetModified = false;
        catalogue.modified = false;
        seenStateGeneration = processor.stateGeneration.load();
    }
    // Whether it loaded, was the one loaded already (its mark stays) or could not be read: show
    // what the sound is now.
    syncPresetMenu();
}

void KX_Kelvane_Window::stepPreset(int direction)
{
    auto& catalogue = presetMenu.catalogue;
    // Rebuilt first so files added or removed since the last listing count.
    catalogue.rebuildCatalogue(processor.getSettings().presetsPath);
    const int count = catalogue.names.size();

    // A file that does not load (removed since, or not a preset) is stepped over.
    int index = catalogue.currentIndex;
    // At most count steps, so a list with no loadable file ends the loop; a step stops on the
    // preset already loaded, without reloading it, or on one that loads.
    for (int tries = 0; tries < count; ++tries)
    {
        index = direction < 0 ? PresetCatalogue::previousIndex(index, count)
                              : PresetCatalogue::nextIndex(index, count);
        // A negative index from the catalogue ends stepping without touching the flags.
        if (index < 0)
            return;
        if (catalogue.paths[index] == processor.loadedPresetPath || catalogue.loadCatalogueEntry(index))
            break;
    }
    processor.getSettings().presetModified = false;
    catalogue.modified = false;
    seenStateGeneration = processor.stateGeneration.load();
    syncPresetMenu();
}

void KX_Kelvane_Window::savePresetAs()
{
    // One chooser at a time; a second press while it is open does nothing.
    if (saveChooser != nullptr)
        return;

    const auto browserFlags = juce::FileBrowserComponent::saveMode |
                              juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting;
    // The member keeps the chooser alive while launchAsync runs; the callback resets it before
    // anything else.
    saveChooser = std::make_unique<juce::FileChooser>("Save Preset", saveStartLocation(), "*.aup",
                                                      useNativeFileChooser);

    juce::Component::SafePointer<KX_Kelvane_Window> safe(this);
    saveChooser->launchAsync(browserFlags,
                             [safe](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 if (auto* window = safe.getComponent())
                                 {
                                     // JUCE touches the chooser no more once this returns.
                                     window->saveChooser.reset();
                                     // An empty result means the chooser was cancelled.
                                     if (file != juce::File())
                                         window->finishSave(file);
                                 }
                             });
}

juce::File KX_Kelvane_Window::saveStartLocation() const
{
    // Where the last save went, while it is still there; otherwise the user's own folder, which a fresh
    // install does not have yet: the factory folders are no place for the user's presets.
    auto& settings = processor.getSettings();
    const juce::File root(settings.presetsPath);
    const auto last = juce::File::isAbsolutePath(settings.userPresetFolder)
                          ? juce::File(settings.userPresetFolder)
                          : juce::File();
    // The last save folder is used only when absolute, not the presets root, and it or its parent
    // is a directory.
    if (last != juce::File() && last != root &&
        (last.isDirectory() || last.getParentDirectory().isDirectory()))
        return last;

    const auto user = root.getChildFile("User");
    // createDirectory also succeeds when User exists already; with a relative presets path or a
    // failed creation the last folder is returned, which may be an empty File.
    if (!juce::File::isAbsolutePath(settings.presetsPath) || !user.createDirectory())
        return last;
    return user;
}

void KX_Kelvane_Window::finishSave(const juce::File& chosen)
{
    // The extension is forced: a chosen "Hall" becomes "Hall.aup", while "Hall.aup" stays as it
    // is.
    const auto file = chosen.hasFileExtension(".aup") ? chosen : chosen.withFileExtension(".aup");
    presetMenu.catalogue.savePresetTo(file);
    presetMenu.catalogue.modified = false;
    seenStateGeneration = processor.stateGeneration.load();
    syncPresetMenu();
}

void KX_Kelvane_Window::showAlert(const juce::String& title, const juce::String& message,
                                  std::function<void()> onOk)
{
    // Only one alert at a time; a second request while one is open is dropped, along with its
    // action.
    if (openAlert != nullptr)
        return;

    // Drawn with the default look and feel: the window's own may be gone before the alert is.
    auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        title, message, "OK", "Cancel", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr);
    openAlert = alert;

    juce::Component::SafePointer<KX_Kelvane_Window> safe(this);
    alert->enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [safe, onOk = std::move(onOk)](int result)
                               {
                                   // With the two buttons, OK returns 1 and Cancel 0; the action
                                   // runs only for OK and while the window exists.
                                   if (safe != nullptr && result == 1)
                                       onOk();
                               }),
                           true);
}

void KX_Kelvane_Window::deletePreset(const juce::File& file)
{
    auto& catalogue = presetMenu.catalogue;
    // Nothing happens for an empty path, a missing file or a current preset the catalogue will not
    // delete.
    if (file == juce::File() || !file.existsAsFile() || !catalogue.canDeleteCurrentPreset())
        return;

    // The path is captured as text so the confirmed action can find the file again after a
    // rebuild.
    const auto path = file.getFullPathName();
    showAlert("Delete preset",
              "Do you want to permanently delete " + file.getFileNameWithoutExtension() + "?",
              [this, path]
              {
                  auto& presets = presetMenu.catalogue;
                  // The tree may have changed while the alert was open: delete the file that was asked
                  // about, if it is still there.
                  presets.rebuildCatalogue(processor.getSettings().presetsPath);
                  const int index = presets.indexOfPath(path);
                  if (index < 0)
                      return;
                  presets.currentIndex = index;
                  presets.deleteCurrentPreset();
              });
}

void KX_Kelvane_Window::revertPreset()
{
    // The file the sound came from; after a host's state, the listed preset of its name.
    auto& catalogue = presetMenu.catalogue;
    juce::File file(processor.loadedPresetPath);
    // The file the sound was loaded from, when its path is absolute and it exists; otherwise the
    // current catalogue entry, under the same tests.
    if (!juce::File::isAbsolutePath(processor.loadedPresetPath) || !file.existsAsFile())
        file = juce::File::isAbsolutePath(catalogue.paths[catalogue.currentIndex])
                   ? juce::File(catalogue.paths[catalogue.currentIndex])
                   : juce::File();
    if (file == juce::File() || !file.existsAsFile())
        return;

    const auto path = file.getFullPathName();
    showAlert("Revert preset",
              "Do you want to discard your changes and reload " + file.getFileNameWithoutExtension() + "?",
              [this, path]
              {
                  // A failed load leaves the flags and the menu as they were.
                  if (!processor.loadPresetFile(juce::File(path)))
                      return;
                  processor.getSettings().presetModified = false;
                  presetMenu.catalogue.modified = false;
                  seenStateGeneration = processor.stateGeneration.load();
                  syncPresetMenu();
              });
}

void KX_Kelvane_Window::randomise()
{
    // Copies locks first so pending unlock-all requests take effect and parameterLocks is current
    // before it is read.
    copyLocksToProcessor();

    for (int i = 0; i < kNumParameters; ++i)
    {
        // Drawing for every index keeps the sequence of draws the same whichever parameters are
        // skipped or locked.
        const float r = random.nextFloat(); // every position draws, skipped or not
        // HQ, active, freeze and limit are never randomised.
        if (i == kHQ || i == kActive || i == kFreeze || i == kLimit)
            continue;

        auto& parameter = processor.getParameter(i);
        float value = r;
        // The algorithm is drawn from its own generator as a whole number below kNumAlgorithms and
        // is changed even when its lock is set; every other locked parameter is skipped.
        if (i == kType)
            value = parameter.getRange().convertTo0to1(
                static_cast<float>(algorithmRandom.nextInt(kNumAlgorithms)));
        else if (processor.parameterLocks[static_cast<size_t>(i)])
            continue;

        // In a gesture each, so that hosts in touch or latch mode record it.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost(value);
        parameter.endChangeGesture();
    }

    markPresetModified();
    // The readout is cleared, since no single parameter is the last one changed.
    paramLabel.setText({}, juce::dontSendNotification);
}

//==============================================================================
void KX_Kelvane_Window::setEditorSize(Size size)
{
    // Resizes the parent component, the editor holding this window; without a parent nothing
    // changes.
    if (auto* editor = getParentComponent())
        editor->setSize(size.width, size.height);
}

void KX_Kelvane_Window::showAboutBox()
{
    // Above whatever joined the window since, such as a knob's value field; the keyboard goes to its
    // "x" and stays inside it, so nothing behind it changes from the keyboard either.
    aboutBox.setVisible(true);
    // toFront(true) also gives the about box keyboard focus.
    aboutBox.toFront(true);
}

void KX_Kelvane_Window::showSettingsWindow()
{
    // settingsWindow is a member, built with the window and the settings, so opening it only calls
    // open.
    settingsWindow.open();
}

void KX_Kelvane_Window::handleLogoMenu(int itemId)
{
    // Size entries map to kMinimumSize, kDefaultSize and kMaximumSize.
    switch (itemId)
    {
    case kAbout:
        showAboutBox();
        break;
    case kSettings:
        showSettingsWindow();
        break;
    case kSizeSmall:
        setEditorSize(kMinimumSize);
        break;
    case kSizeDefault:
        setEditorSize(kDefaultSize);
        break;
    case kSizeBig:
        setEditorSize(kMaximumSize);
        break;
    default:
        // Any other id is looked up as a web page; an id with no address opens nothing.
        if (const auto address = makerpages::addressFor(itemId); address.isNotEmpty())
            juce::URL(address).launchInDefaultBrowser();
        break;
    }
}

} // namespace tessmark
