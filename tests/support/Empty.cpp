// Keeps the test support library non-empty.
namespace fl::detail {
int testSupportAnchor = 0;
}
