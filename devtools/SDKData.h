#pragma once
// An empty settings record kept as a tag; it carries no values.
struct SDKData {};
