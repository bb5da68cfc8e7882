"""A Debian package of a staged app."""

import contextlib
import email.utils
import gzip
import hashlib
import os
import pwd
import re
import shutil
import socket
import textwrap
import time
import urllib.parse

from .install import staged_files
from .names import package_name
from .refusal import check_text, refuse
from .tools import run


def write_gzip(path, text):
    # No name or time inside, so the same package comes out the same.
    with open(path, "wb") as f, gzip.GzipFile(fileobj=f, mode="wb", compresslevel=9, mtime=0, filename="") as z:
        z.write(text.encode())


def manual_page(program, name, summary, host):
    def roff(text):
        text = text.replace("\\", "\\e").replace("-", "\\-")
        return "\\&" + text if text[:1] in (".", "'") else text
    return (".TH %s 1\n.SH NAME\n%s \\- %s\n.SH SYNOPSIS\n.B %s\n.SH DESCRIPTION\n%s\n" %
            (roff(program.upper()), roff(program), roff(summary), roff(program),
             roff("%s opens %s in a window of its own. It takes no options." % (name, host))))


def default_maintainer(environ, say):
    """Who answers for a package when --maintainer is not given, found as Debian's own tools find
    it: DEBFULLNAME and DEBEMAIL, then NAME and EMAIL, then the passwd entry and user@host."""
    for name_variable, mail_variable in (("DEBFULLNAME", "DEBEMAIL"), ("NAME", "EMAIL")):
        name, mail = environ.get(name_variable, "").strip(), environ.get(mail_variable, "").strip()
        # A mail variable may hold "Name <mail>" whole.
        whole = re.fullmatch(r"(.*?)\s*<([^<>]+)>", mail)
        if whole:
            name, mail = name or whole.group(1), whole.group(2)
        if name or mail:
            break
    else:
        name_variable, mail_variable = "the passwd entry", "user@host"
    source = "%s and %s" % (name_variable, mail_variable)
    check_text(source, name + mail)
    account = pwd.getpwuid(os.getuid())
    name = name or account.pw_gecos.split(",")[0].strip() or account.pw_name
    mail = mail or "%s@%s" % (account.pw_name, socket.getfqdn())
    maintainer = "%s <%s>" % (name, mail)
    check_text(source, maintainer)
    if not re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", maintainer):
        refuse("the maintainer taken from %s, %r, is no \"Name <mail@example.org>\": give --maintainer"
               % (source, maintainer))
    say("the package's maintainer is %s, from %s (--maintainer sets another)" % (maintainer, source))
    return maintainer


def shlib_depends(binaries, package, work):
    """The packages holding the libraries `binaries` are linked with, as a Depends field."""
    source = os.path.join(work, "shlibs")
    os.makedirs(os.path.join(source, "debian"))
    with open(os.path.join(source, "debian", "control"), "w") as f:
        f.write("Source: %s\n\nPackage: %s\nArchitecture: any\n" % (package, package))
    found = run(["dpkg-shlibdeps", "-O", *("-e" + b for b in binaries)], "finding the libraries' packages",
                cwd=source)
    depends = re.search(r"^shlibs:Depends=(.*)$", found, re.M)
    if not depends:
        raise RuntimeError("dpkg-shlibdeps found no dependencies for %s" % " ".join(binaries))
    return depends.group(1)


def program_depends(binaries, package, work):
    """What the Kelo program needs: the packages of the libraries it links, and libcurl's, which it loads
    at its first download and so does not link."""
    return shlib_depends(binaries, package, work) + ", libcurl4"


def architecture():
    return run(["dpkg", "--print-architecture"], "asking dpkg for the architecture").strip()


def build_package(root, fields, description, work, output, say):
    """Makes the package of the tree `root` (usr/... as installed) with control `fields` (in their
    order, Installed-Size added, the Description's summary last with `description` under it) into
    `output`, replacing one there whole; its path."""
    size = 0
    sums = []
    for relative in sorted(staged_files(root)):
        path = os.path.join(root, relative)
        executable = os.access(path, os.X_OK) and re.search(r"/(bin|lib)/", "/" + relative)
        os.chmod(path, 0o755 if executable else 0o644)
        size += os.path.getsize(path)
        with open(path, "rb") as f:
            sums.append("%s  %s\n" % (hashlib.md5(f.read()).hexdigest(), relative))
    for folder, _, _ in os.walk(root):
        os.chmod(folder, 0o755)
    control_dir = os.path.join(root, "DEBIAN")
    os.makedirs(control_dir)
    fields = dict(fields, **{"Installed-Size": str((size + 1023) // 1024)})
    summary = fields.pop("Description")
    with open(os.path.join(control_dir, "control"), "w") as f:
        f.writelines("%s: %s\n" % item for item in fields.items())
        f.write("Description: %s\n" % summary)
        f.writelines(" %s\n" % (line or ".") for line in description)
    with open(os.path.join(control_dir, "md5sums"), "w") as f:
        f.writelines(sums)
    built = os.path.join(work, "out.deb")
    run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, built], "building the package")
    os.makedirs(output, exist_ok=True)
    target = os.path.join(output, "%s_%s_%s.deb" % (fields["Package"], fields["Version"], fields["Architecture"]))
    # Copied beside its place and renamed into it, so no half a package is ever there.
    partial = target + ".part"
    try:
        shutil.copyfile(built, partial)
        os.replace(partial, target)
    except OSError:
        with contextlib.suppress(OSError):
            os.unlink(partial)
        raise
    say("package: " + target)
    return target


def debian_package(stage, work, output, identifier, manifest, url, maintainer, depends, say):
    """The package of the app staged in `stage`; `depends` None: found from its program."""
    package = package_name(identifier)
    version = manifest["version"]
    if not re.fullmatch(r"[0-9][A-Za-z0-9.+~-]*", version):
        refuse("the version %r cannot be a Debian package's" % version)
    root = os.path.join(work, "package")
    shutil.copytree(stage, root, symlinks=True)
    binary = os.path.join(root, "usr", "bin", manifest["mainBinaryName"])
    depends = depends or program_depends([binary], package, work)

    docs = os.path.join(root, "usr", "share", "doc", package)
    os.makedirs(docs, exist_ok=True)
    name, summary = manifest["productName"], manifest["bundle"]["shortDescription"]
    host = urllib.parse.urlsplit(url).hostname
    with open(os.path.join(docs, "copyright"), "w") as f:
        f.write("This package holds %s, a desktop app for %s, made with Kelo by kelo-pack.\n"
                "The site's content belongs to its owners.\n\n"
                "Copyright %d %s, for this packaging.\n" % (name, url, time.gmtime().tm_year, maintainer))
    changelog = ("%s (%s) unstable; urgency=medium\n\n  * Packed by kelo-pack.\n\n -- %s  %s\n" %
                 (package, version, maintainer, email.utils.formatdate(localtime=False)))
    write_gzip(os.path.join(docs, "changelog.gz"), changelog)
    page = os.path.join(root, "usr", "share", "man", "man1", manifest["mainBinaryName"] + ".1.gz")
    os.makedirs(os.path.dirname(page))
    write_gzip(page, manual_page(manifest["mainBinaryName"], name, summary, host))

    description = textwrap.wrap("%s opens %s in a window of its own, with its own launcher, icon and "
                                "notifications." % (name, host), 78)
    fields = {"Package": package, "Version": version, "Architecture": architecture(), "Maintainer": maintainer,
              "Depends": depends, "Section": "web", "Priority": "optional", "Homepage": url,
              "Description": summary}
    return build_package(root, fields, description, work, output, say)
