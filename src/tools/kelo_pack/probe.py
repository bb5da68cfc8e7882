"""One look at a site for its icons: its page, its web app manifest and the icons they declare,
every fetch under a deadline."""

import contextlib
import html.parser
import http.client
import json
import os
import re
import signal
import time
import urllib.error
import urllib.parse
import urllib.request

from .refusal import refuse

PAGE_LIMIT = 2 << 20  # bytes of a page or web app manifest read for its icons
ICON_LIMIT = 8 << 20
# Seconds for one fetch from its start to its last byte, and for all the fetches of a site's probe;
# the environment may set others.
FETCH_SECONDS = ("KELO_PACK_FETCH_SECONDS", 20)
PROBE_SECONDS = ("KELO_PACK_PROBE_SECONDS", 60)
MAX_CANDIDATES = 12  # icons tried of those a site declares


class RefusingRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, request, fp, code, message, headers, url):
        # A site's redirect must not reach a local file or another protocol.
        if urllib.parse.urlsplit(url).scheme not in ("http", "https"):
            return None
        return super().redirect_request(request, fp, code, message, headers, url)


def opener():
    # Only the web's own schemes: a page could name file:///... as its icon.
    director = urllib.request.OpenerDirector()
    for handler in (urllib.request.ProxyHandler(), urllib.request.HTTPHandler(), urllib.request.HTTPSHandler(),
                    RefusingRedirects(), urllib.request.HTTPDefaultErrorHandler(),
                    urllib.request.HTTPErrorProcessor(), urllib.request.DataHandler(),
                    urllib.request.UnknownHandler()):
        director.add_handler(handler)
    return director


class TooLate(Exception):
    """A fetch ran past its deadline (`whole`: past the probe's). Not an OSError, so that nothing on
    the way out of urllib takes it for a network fault."""

    def __init__(self, message, whole):
        super().__init__(message)
        self.whole = whole


def seconds_from_environment(setting):
    variable, default = setting
    text = os.environ.get(variable)
    if text is None:
        return default
    with contextlib.suppress(ValueError):
        if 0 < float(text) < 1e6:
            return float(text)
    refuse("%s must be a number of seconds above 0, not %r" % (variable, text))


class Probe:
    """The fetches of one look at a site. A site may send a byte now and then for ever: a limit per
    read would never end that, so each fetch has a deadline for the whole of it, and all of them
    one together."""

    def __init__(self, user_agent, per_fetch, overall):
        self.user_agent, self.per_fetch, self.overall = user_agent, per_fetch, overall
        self.left = overall  # drawing an icon between fetches does not count

    def fetch(self, url, limit):
        """The body and the final address, at most `limit` bytes; URLError when the host cannot be
        reached, HTTPError for an error status, ValueError for a body too large, TooLate."""
        left = self.left
        whole = left <= self.per_fetch
        late = TooLate("the site took longer than %g s in all" % self.overall if whole else
                       "it took longer than %g s" % self.per_fetch, whole)
        if left <= 0:
            raise late

        def expired(*_):
            raise late

        # The alarm interrupts whatever read or connect is waiting, headers and body alike.
        previous = signal.signal(signal.SIGALRM, expired)
        start = time.monotonic()
        signal.setitimer(signal.ITIMER_REAL, min(left, self.per_fetch))
        try:
            request = urllib.request.Request(url, headers={"User-Agent": self.user_agent})
            with opener().open(request) as response:
                body = response.read(limit + 1)
                if len(body) > limit:
                    raise ValueError("larger than %d bytes" % limit)
                return body, response.geturl()
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)
            self.left -= time.monotonic() - start


class IconLinks(html.parser.HTMLParser):
    """The icons and web app manifest a page declares in <link> elements."""

    ICON_RELS = {"icon", "shortcut", "apple-touch-icon", "apple-touch-icon-precomposed"}

    def __init__(self):
        super().__init__()
        self.base = None
        self.icons = []  # (href, sizes, type)
        self.manifest = None

    def handle_starttag(self, tag, attrs):
        attributes = {k: v or "" for k, v in attrs}
        if tag == "base" and self.base is None and attributes.get("href"):
            self.base = attributes["href"]
        if tag != "link" or not attributes.get("href"):
            return
        rels = set(attributes.get("rel", "").lower().split())
        if "manifest" in rels and self.manifest is None:
            self.manifest = attributes["href"]
        if rels & self.ICON_RELS and "mask-icon" not in rels:
            self.icons.append((attributes["href"], attributes.get("sizes", ""), attributes.get("type", "")))


def declared_size(sizes, href, kind):
    """How large a declared icon is, for choosing: scalable ones above all."""
    if "any" in sizes.lower().split() or "svg" in kind or urllib.parse.urlsplit(href).path.endswith(".svg"):
        return 100000
    found = [int(w) for w, h in re.findall(r"(\d+)[xX](\d+)", sizes)]
    return max(found) if found else 0


def site_icon_candidates(page_url, probe, say):
    """The page's declared icons and its manifest's, best first, then /favicon.ico. Raises
    URLError when the site cannot be reached at all, TooLate when its page does not come in time."""
    candidates = []
    try:
        body, final_url = probe.fetch(page_url, PAGE_LIMIT)
    except urllib.error.HTTPError as error:
        say("the page answered %d; trying /favicon.ico" % error.code)
        body, final_url = b"", page_url
    except (ValueError, http.client.HTTPException) as error:
        say("the page could not be read (%s); trying /favicon.ico" % error)
        body, final_url = b"", page_url
    links = IconLinks()
    with contextlib.suppress(Exception):
        links.feed(body.decode("utf-8", "replace"))
    base = urllib.parse.urljoin(final_url, links.base) if links.base else final_url
    for href, sizes, kind in links.icons:
        candidates.append((declared_size(sizes, href, kind), urllib.parse.urljoin(base, href)))
    if links.manifest:
        manifest_url = urllib.parse.urljoin(base, links.manifest)
        try:
            manifest = json.loads(probe.fetch(manifest_url, PAGE_LIMIT)[0].decode("utf-8", "replace"))
            icons = manifest.get("icons") if isinstance(manifest, dict) else None
            for icon in icons if isinstance(icons, list) else []:
                if not isinstance(icon, dict) or not isinstance(icon.get("src"), str):
                    continue
                purposes = str(icon.get("purpose", "any")).split()
                if "any" not in purposes and "maskable" not in purposes:
                    continue
                size = declared_size(str(icon.get("sizes", "")), icon["src"], str(icon.get("type", "")))
                # A maskable icon is cropped by launchers and fills its square: the "any" one is ours.
                candidates.append((size - (1 if "any" not in purposes else 0), urllib.parse.urljoin(manifest_url,
                                                                                                   icon["src"])))
        except (ValueError, OSError, RecursionError, http.client.HTTPException, TooLate) as error:
            say("its web app manifest %s could not be read: %s" % (manifest_url, error))
    candidates.sort(key=lambda c: -c[0])
    origin = urllib.parse.urlsplit(final_url)
    candidates.append((0, urllib.parse.urlunsplit((origin.scheme, origin.netloc, "/favicon.ico", "", ""))))
    seen, ordered = set(), []
    for _, url in candidates:
        if url not in seen and urllib.parse.urlsplit(url).scheme in ("http", "https", "data"):
            seen.add(url)
            ordered.append(url)
    # A page may declare any number; the best few and the favicon are enough to try.
    return ordered[:MAX_CANDIDATES] + ([ordered[-1]] if len(ordered) > MAX_CANDIDATES else [])
