/*
 * Decodes the update document to UTF-16, loads it into an MSXML 3 DOM document created through
 * COM, and collects the name and text of each element directly under the root into an
 * UpdateDocument, converted to GBK. Com and Bstr release the COM objects and strings when they
 * leave scope, so every early return frees what was obtained.
 */
#include "launcher/win32/update_reader.h"

#include <windows.h>
#include <msxml2.h>

#include "launcher/win32/text_codec.h"

namespace launcher {
namespace {

// MSXML 3, which every Windows since XP has.
const CLSID kDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
const IID kIXmlDomDocument = {0x2933bf81, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  // Lets &document be passed where a call fills in an interface pointer.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

struct Bstr {
  BSTR b = nullptr;
  ~Bstr() { ::SysFreeString(b); }
  std::wstring Text() const { return b ? std::wstring(b, ::SysStringLen(b)) : std::wstring(); }
};

// The text without its XML declaration: it has been decoded already, and a parser that
// read the declared encoding again would decode it twice.
std::wstring WithoutDeclaration(std::wstring text) {
  // Only a text that starts exactly with the declaration loses it, up to and including the first
  // "?>"; without a closing "?>" the text is kept whole.
  if (text.compare(0, 5, L"<?xml") == 0) {
    const std::size_t end = text.find(L"?>");
    if (end != std::wstring::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

std::optional<UpdateDocument> ParseUpdateDocument(const std::string& bytes) {
  const std::optional<std::wstring> text = DecodeDocument(bytes, true);
  if (!text) return std::nullopt;
  Com<IXMLDOMDocument> document;
  if (FAILED(::CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kIXmlDomDocument,
                                reinterpret_cast<void**>(&document))) || !document.p) {
    return std::nullopt;
  }
  // Synchronous loading makes loadXML finish before it returns.
  document->put_async(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  const std::wstring body = WithoutDeclaration(*text);
  BSTR source = ::SysAllocStringLen(body.data(), static_cast<UINT>(body.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->loadXML(source, &loaded);
  ::SysFreeString(source);
  // A parse error is reported through loaded rather than the HRESULT, so both are checked.
  if (FAILED(hr) || loaded != VARIANT_TRUE) return std::nullopt;
  Com<IXMLDOMElement> root;
  if (FAILED(document->get_documentElement(&root)) || !root.p) return std::nullopt;
  Com<IXMLDOMNodeList> children;
  if (FAILED(root->get_childNodes(&children)) || !children.p) return std::nullopt;
  long count = 0;
  children->get_length(&count);
  UpdateDocument result;
  for (long i = 0; i < count; ++i) {
    Com<IXMLDOMNode> child;
    if (FAILED(children->get_item(i, &child)) || !child.p) continue;
    DOMNodeType type;
    // Text, comment and other non-element children are skipped.
    if (FAILED(child->get_nodeType(&type)) || type != NODE_ELEMENT) continue;
    Bstr name, value;
    child->get_nodeName(&name.b);
    // get_text gives the concatenated text of the element and its descendants; a failed call
    // leaves the string null, which Text turns into an empty text.
    child->get_text(&value.b);
    result.Set(ToGbk(name.Text()), ToGbk(value.Text()));
  }
  return result;
}

}  // namespace launcher
