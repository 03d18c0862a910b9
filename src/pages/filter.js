(function () {
  var room = document.getElementById("find");
  if (!room) return;
  function make(tag, attributes, text) {
    var element = document.createElement(tag);
    for (var name in attributes) element.setAttribute(name, attributes[name]);
    if (text) element.textContent = text;
    return element;
  }
  // A count with its thousands parted by commas, as the page writes it (and without the first
  // toLocaleString's cost of loading the locale's data, which comes while the page is parsed).
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+$)/g, ","); }
  function files(n) { return n === 1 ? " file" : " files"; }
  var search = make("search", {"aria-label": "Filter"});
  var box = make("input", {type: "search", id: "filter", autocomplete: "off", spellcheck: "false",
                           "aria-describedby": "filter-status"});
  var status = make("p", {id: "filter-status", role: "status", "aria-live": "polite"});
  search.appendChild(make("label", {"for": "filter"}, "Show only files holding"));
  search.appendChild(box);
  search.appendChild(status);
  var total = Number(room.getAttribute("data-files"));
  var everything = "All " + grouped(total) + files(total);
  status.textContent = everything;
  room.appendChild(search);

  // The areas and their rows as far as the page has come: each row's fields in lower case, parted
  // by line breaks so that no word runs from one field or description line into the next.
  var areas = [];
  var main = null;
  var loading = true;
  function fieldTexts(node, parts) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) {
        parts.push(child.data);
      } else if (child.nodeType === 1) {
        parts.push("\n");
        fieldTexts(child, parts);
        parts.push("\n");
      }
    }
  }
  function rowText(row) {
    var parts = [];
    for (var i = 0; i < row.cells.length; i++) {
      var cell = row.cells[i];
      if (cell.childElementCount === 0) parts.push(cell.textContent);
      else fieldTexts(cell, parts);
      parts.push("\n");
    }
    return parts.join("").toLowerCase();
  }
  // A whole block's texts at once from its markup, every tag a line break, which is several times
  // quicker than reading row by row; false (nothing read) when its rows do not part as expected.
  var Entities = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": "\"", "&nbsp;": "\u00A0"};
  function readBlock(area, block) {
    var texts = block.innerHTML.split("</tr>");
    var rows = block.rows;
    if (texts.length !== rows.length + 1) return false;
    for (var i = 0; i < rows.length; i++) {
      area.rows.push(rows[i]);
      area.texts.push(texts[i].replace(/<[^>]*>/g, "\n")
          .replace(/&(amp|lt|gt|quot|nbsp);/g, function (entity) { return Entities[entity]; })
          .toLowerCase());
    }
    return true;
  }
  function areaOf(section) {
    var link = document.querySelector(".areas a[href=\"#" + section.id + "\"]");
    var item = link ? link.parentNode : null;
    var count = item ? item.querySelector(".count") : null;
    var heading = section.querySelector("h2");
    var table = section.querySelector("table");
    return {section: section, heading: heading, table: table,
            name: heading ? heading.textContent.toLowerCase() : "", item: item, count: count,
            countHtml: count ? count.innerHTML : "", rows: [], texts: [], blocks: 0, blockRows: 0,
            shown: ""};
  }
  // Reads the rows the parser has given since the last call (the last row of a page still
  // loading may be incomplete, and waits); returns whether all of them were read in the time.
  function readRows(until) {
    if (!main) main = document.querySelector("main");
    if (!main) return true;
    var sections = main.children;
    for (var s = 0; s < sections.length; s++) {
      var section = sections[s];
      if (section.tagName !== "SECTION" || !section.id) continue;
      var area = areas.length && areas[areas.length - 1].section === section ? areas[areas.length - 1]
          : null;
      if (!area) {
        for (var a = 0; a < areas.length && !area; a++) if (areas[a].section === section) area = areas[a];
      }
      if (!area) {
        area = areaOf(section);
        if (!area.table) continue;
        areas.push(area);
      }
      var blocks = area.table.tBodies;
      for (; area.blocks < blocks.length; area.blocks++, area.blockRows = 0) {
        var rows = blocks[area.blocks].rows;
        var last = loading && s === sections.length - 1 && area.blocks === blocks.length - 1;
        var end = last ? rows.length - 1 : rows.length;
        if (!last && area.blockRows === 0 && readBlock(area, blocks[area.blocks])) {
          if (until && Date.now() > until) {
            area.blocks++;
            return false;
          }
          continue;
        }
        for (; area.blockRows < end; area.blockRows++) {
          area.rows.push(rows[area.blockRows]);
          area.texts.push(rowText(rows[area.blockRows]));
          if (until && (area.blockRows & 63) === 0 && Date.now() > until) {
            area.blockRows++;
            return false;
          }
        }
        if (last) return true;
      }
    }
    return true;
  }
  var idle = window.requestIdleCallback || function (run) {
    return setTimeout(function () { run({timeRemaining: function () { return 8; }}); }, 1);
  };
  function readWhileIdle(deadline) {
    if (!readRows(Date.now() + Math.max(deadline.timeRemaining() - 2, 1)) || loading) idle(readWhileIdle);
  }
  idle(readWhileIdle);
  // Runs the work after the next frame has been drawn, so that a key's own frame carries only
  // what that key must change and the rest comes a frame's worth at a time.
  function afterFrame(work) {
    requestAnimationFrame(function () { setTimeout(work, 0); });
  }

  // The rows that hold every word are shown as copies in a panel of their own that lies over the
  // page under the box, at most Shown at a time: the areas' tables underneath are never changed,
  // so that a keystroke changes a few hundred elements at most however many rows the page has,
  // and a screen reader's view of the tables is never rebuilt. Clearing empties and closes it.
  // The copies go in Batch at a frame, and the rows the page has not read yet are read and
  // searched ReadSlice ms at a frame, the status line saying so, until the search has them all.
  var Shown = 50;
  var Batch = 10;
  var ReadSlice = 8;
  var results = null;
  var more = null;
  var found = [];
  var rendered = 0;
  var wanted = 0;
  var groups = 0;
  var filtered = false;
  var typedText = "";
  // The search in hand: its words, and for each area the rows searched and the rows holding them.
  var search = null;
  var catchingUp = false;
  var catchUpDue = false;
  var fillDue = false;
  var addressDue = false;
  // While the search catches up the status line and the index's counts say what it has so far,
  // at most every Retell ms, so that a screen reader is not told of each slice.
  var Retell = 1500;
  var toldAt = 0;
  function wordsOf(typed) {
    return typed.toLowerCase().split(/\s+/).filter(function (word) { return word !== ""; });
  }
  // Empties the box and the panel, which closes, and puts the focus back in the box.
  function clear() {
    box.value = "";
    apply();
    box.focus();
  }
  function makePanel() {
    results = make("div", {id: "filter-results", "class": "results", role: "region",
                           "aria-label": "Files found"});
    results.hidden = true;
    more = make("button", {type: "button", "class": "more"});
    more.addEventListener("click", function () {
      wanted += Shown;
      fill();
      tell();
    });
    results.appendChild(more);
    results.addEventListener("keydown", function (event) {
      if (event.key === "Escape") {
        event.preventDefault();
        clear();
      }
    });
    // A result chosen closes the panel, and its link lands on the row in the area's table.
    results.addEventListener("click", function (event) {
      if (event.target.closest && event.target.closest("a[href^=\"#\"]")) {
        box.value = "";
        apply();
      }
    });
    box.setAttribute("aria-controls", "filter-results");
    room.appendChild(results);
  }
  // Adds the copies of found[rendered] up to found[end - 1] to the panel, each area's under a
  // heading and a head of their own.
  function renderUpTo(end) {
    var area = rendered > 0 ? found[rendered - 1].area : null, block = null;
    if (rendered > 0) {
      var blocks = results.querySelectorAll("tbody");
      block = blocks[blocks.length - 1];
    }
    var fragment = document.createDocumentFragment();
    for (var i = rendered; i < end; i++) {
      var hit = found[i];
      if (!block || hit.area !== area) {
        area = hit.area;
        var id = "found-" + ++groups;
        var table = make("table", {"aria-labelledby": id});
        if (area.table.className) table.className = area.table.className;
        table.appendChild(area.table.tHead.cloneNode(true));
        block = document.createElement("tbody");
        table.appendChild(block);
        fragment.appendChild(make("h2", {id: id}, area.heading.textContent));
        fragment.appendChild(table);
      }
      var copy = hit.row.cloneNode(true);
      copy.removeAttribute("id");
      block.appendChild(copy);
    }
    results.insertBefore(fragment, more);
    rendered = end;
  }
  // Puts the next Batch of the wanted copies in the panel, and asks for the next frame to go on
  // while more are wanted; the panel is busy until they are all in.
  function fill() {
    var end = Math.min(wanted, found.length, rendered + Batch);
    if (end > rendered) renderUpTo(end);
    if (filling() && !fillDue) {
      fillDue = true;
      afterFrame(function () {
        fillDue = false;
        if (filling()) fill();
      });
    }
    showMore();
  }
  function filling() { return rendered < Math.min(wanted, found.length); }
  // The button for the next rows and the panel's busy mark, as the rows wanted and found stand.
  function showMore() {
    if (more.hidden !== wanted >= found.length) more.hidden = wanted >= found.length;
    if (!more.hidden) more.textContent = "Show " + grouped(Math.min(Shown, found.length - wanted)) +
        " more of " + grouped(found.length - wanted) + " not shown";
    var busy = filtered && (filling() || catchingUp);
    if ((results.getAttribute("aria-busy") === "true") !== busy) {
      if (busy) results.setAttribute("aria-busy", "true");
      else results.removeAttribute("aria-busy");
    }
  }
  function tell() {
    toldAt = Date.now();
    var shown = Math.min(wanted, found.length);
    var looking = catchingUp ? ", still looking" : "";
    status.textContent = !filtered ? everything
        : found.length === 0 && !catchingUp ? "No file holds \u201C" + typedText + "\u201D: 0 of " + grouped(total) + files(total)
        : grouped(found.length) + " of " + grouped(total) + files(total) +
          (found.length > shown ? ", the first " + grouped(shown) + " shown" : "") + looking;
  }
  function setAddress() {
    addressDue = false;
    var typed = box.value.trim();
    try {
      var address = new URL(location.href);
      if (typed === "") address.searchParams.delete("q");
      else address.searchParams.set("q", typed);
      if (address.href !== location.href) history.replaceState(history.state, "", address.href);
    } catch (error) {
      // An address that cannot be changed (as some browsers' file: pages) keeps the search out.
    }
  }
  // Whether every row holding the words also held the earlier ones: each earlier word is inside
  // one of the new words.
  function narrows(words, earlier) {
    return earlier.every(function (old) {
      return words.some(function (word) { return word.indexOf(old) >= 0; });
    });
  }
  function restOf(area, words) {
    return words.filter(function (word) { return area.name.indexOf(word) < 0; });
  }
  function holds(text, rest) {
    for (var w = 0; w < rest.length; w++) if (text.indexOf(rest[w]) < 0) return false;
    return true;
  }
  // Searches the rows read since the search last looked, in the page's order, adding those that
  // hold the words to found.
  function searchRead() {
    for (var a = 0; a < areas.length; a++) {
      var area = areas[a];
      var mine = search.areas[a];
      if (!mine) mine = search.areas[a] = {searched: 0, hits: 0, rest: restOf(area, search.words)};
      for (var i = mine.searched; i < area.texts.length; i++) {
        if (holds(area.texts[i], mine.rest)) {
          found.push({area: area, row: area.rows[i], text: area.texts[i]});
          mine.hits++;
        }
      }
      mine.searched = area.texts.length;
    }
  }
  // Searches only the rows the last complete search found, when every one holding the new words
  // is among them.
  function searchFound(earlier) {
    var areaIndex = new Map();
    for (var a = 0; a < areas.length; a++) {
      areaIndex.set(areas[a], a);
      search.areas[a] = {searched: areas[a].texts.length, hits: 0, rest: restOf(areas[a], search.words)};
    }
    for (var i = 0; i < earlier.length; i++) {
      var hit = earlier[i];
      var mine = search.areas[areaIndex.get(hit.area)];
      if (holds(hit.text, mine.rest)) {
        found.push(hit);
        mine.hits++;
      }
    }
  }
  // The index's entries and counts as the search has them: an area with no row found is left out.
  function showCounts() {
    areas.forEach(function (area, a) {
      var mine = search ? search.areas[a] : null;
      var shownArea = mine ? mine.hits : area.rows.length;
      if (area.item && area.item.hidden !== (shownArea === 0)) area.item.hidden = shownArea === 0;
      var shown = mine ? shownArea + "/" + area.rows.length : "";
      if (area.count && shown !== area.shown) {
        if (mine) area.count.textContent = grouped(shownArea) + " of " + grouped(area.rows.length) + files(area.rows.length);
        else area.count.innerHTML = area.countHtml;
      }
      area.shown = shown;
    });
  }
  // Reads and searches a slice of the rows not read yet, shows what it found, and goes on after
  // the next frame until the search has every row.
  function catchUp() {
    catchUpDue = false;
    if (!search) return;
    var wasLoading = loading;
    var done = readRows(Date.now() + ReadSlice) && !wasLoading;
    searchRead();
    catchingUp = !done;
    search.complete = done;
    if (filling() && !fillDue) fill();
    else showMore();
    if (done || Date.now() - toldAt >= Retell) {
      showCounts();
      tell();
    }
    if (catchingUp) catchUpLater();
  }
  function catchUpLater() {
    if (catchUpDue) return;
    catchUpDue = true;
    afterFrame(catchUp);
  }
  function apply() {
    var typed = box.value.trim();
    typedText = typed;
    var words = wordsOf(typed);
    filtered = words.length > 0;
    var earlier = search;
    var earlierFound = found;
    found = [];
    search = null;
    while (results.firstChild !== more) results.removeChild(results.firstChild);
    rendered = 0;
    wanted = 0;
    if (filtered) {
      var wasLoading = loading;
      var allRead = readRows(Date.now() + ReadSlice) && !wasLoading;
      search = {words: words, areas: [], complete: false};
      if (earlier && earlier.complete && allRead && narrows(words, earlier.words)) searchFound(earlierFound);
      else searchRead();
      search.complete = allRead;
      catchingUp = !allRead;
      wanted = Shown;
      fill();
    } else {
      catchingUp = false;
      showMore();
    }
    showCounts();
    if (results.hidden === filtered) results.hidden = !filtered;
    tell();
    if (catchingUp) catchUpLater();
    if (!addressDue) {
      addressDue = true;
      afterFrame(setAddress);
    }
  }
  makePanel();
  box.addEventListener("input", apply);
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && box.value !== "") {
      event.preventDefault();
      clear();
    }
  });
  // A search in the address (all.html?q=viewer) is shown at once on the rows come so far, and
  // again on all of them when the page is complete.
  var asked = new URLSearchParams(location.search).get("q");
  if (asked) {
    box.value = asked;
    apply();
  }
  function complete() {
    loading = false;
    if (search) {
      catchingUp = true;
      catchUpLater();
    }
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", complete);
  else complete();
})();
