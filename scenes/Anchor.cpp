// Keeps the game library non-empty while its folders fill up.
namespace fl::detail {
int gameLibraryAnchor = 0;
}
