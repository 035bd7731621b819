#pragma once
// The pure decisions under the update bar: where a found update goes (the
// bar or the updater's own window), which window may carry the bar and how,
// which buttons it shows, when the launcher count may be set or cleared,
// and how release notes become plain text. QtCore only; no state, no
// windows, no files: callers gather the facts and act on the answers.
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace UpdateBannerKit {

enum class UpdateBannerRoute { banner, standard };
enum class UpdateBannerStage { notDownloaded, downloaded, installing };
enum class UpdateBannerAction { whatsNew, skip, later, install };
enum class UpdateBannerChoice { install, later, skip, showFullWindow };
enum class UpdateBannerPlacement { titlebarAccessory, overlay };

// One window of the application at the moment a window is picked.
struct UpdateWindowCandidate {
    std::int64_t id = 0;
    bool isVisible = false;
    bool isMiniaturized = false;
    bool isKey = false;
    bool isMain = false;
    bool canBecomeMain = false;
    bool isNormalLevel = false;
    bool isSheet = false;
    bool isPanel = false;
    bool isUpdaterWindow = false;
    bool hasTitleBar = false;
    double width = 0;
    double height = 0;

    bool operator==(const UpdateWindowCandidate&) const = default;
};

namespace UpdateBannerLogic {

inline constexpr double minWindowWidth = 360.0;
inline constexpr double minWindowHeight = 160.0;

UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool bannerEnabled, bool hasWindow);
bool isEligible(const UpdateWindowCandidate& candidate);
std::optional<std::int64_t> pickWindow(const QList<UpdateWindowCandidate>& candidates);
UpdateBannerPlacement placement(bool hasTitleBar);
QList<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes);

std::optional<QString> badgeToSet(const std::optional<QString>& current, const QString& ours);
bool mayClearBadge(const std::optional<QString>& current, const QString& ours, bool weSetIt);

// Release notes longer than this are cut before any pattern runs over them,
// so hostile notes cannot keep the main thread busy.
inline constexpr qsizetype maxNotesLength = 64 * 1024;

// Plain text for the release-notes popover: HTML (no format, or "html" in
// any case) loses its markup and keeps its lines; other formats are only
// trimmed at both ends.
QString notesText(const std::optional<QString>& notes, const std::optional<QString>& format);
QString decodeEntities(const QString& text);

} // namespace UpdateBannerLogic
} // namespace UpdateBannerKit
