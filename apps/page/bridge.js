// The page side of the control bridge, run in every page of the host before the page's own
// scripts. It gives each <object> of a registered class the properties and methods of its
// class, each a synchronous request to the host, and hands the control's events to the page's
// handlers: <script for="ID" event="Name(args)"> blocks and functions named ID_Name.
(function () {
  'use strict';
  if (window.__sendoraBridge) return;

  // A page opened as a file reaches the host through the scheme for local pages.
  const kAddress = (location.protocol === 'file:' ? 'sendora-local' : 'sendora') + ':bridge?q=';
  // Distinguishes this document from earlier ones in the same view.
  const doc = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join('');

  function exchange(message) {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', kAddress + encodeURIComponent(JSON.stringify(Object.assign({ doc }, message))), false);
    xhr.send();
    return JSON.parse(xhr.responseText);
  }

  function valueOf(answer) {
    if (!answer.ok) {
      const error = new Error(answer.error || 'The control refused the call');
      error.number = answer.code;
      throw error;
    }
    return answer.value;
  }

  function request(message) {
    return valueOf(exchange(message));
  }

  function post(message) {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', kAddress + encodeURIComponent(JSON.stringify(Object.assign({ doc }, message))), true);
    xhr.send();
  }

  function fromWire(value) {
    if (value !== null && typeof value === 'object' && 'object' in value) {
      const target = {};
      defineMembers(target, value.members, () => value.object);
      return Object.freeze(target);
    }
    return value;
  }

  // `answersFirst` gives what the page answers for BeforeUpload (and the form that goes with
  // an upload): the page cannot run its handlers while it waits for the call, so the host
  // asks for them before it makes a call that raises the event, and only then.
  function defineMembers(target, members, handleOf, answersFirst) {
    for (const member of members) {
      const name = member.name;
      if (member.kind === 'method') {
        Object.defineProperty(target, name, {
          configurable: true,
          value: function (...args) {
            const message = { op: 'call', handle: handleOf(), name, args };
            let answer = exchange(message);
            if (answer.needs === 'BeforeUpload' && answersFirst) {
              answer = exchange(Object.assign(message, answersFirst()));
            }
            return fromWire(valueOf(answer));
          },
        });
      } else {
        Object.defineProperty(target, name, {
          configurable: true,
          enumerable: true,
          get() { return fromWire(request({ op: 'get', handle: handleOf(), name })); },
          set(value) { request({ op: 'put', handle: handleOf(), name, value }); },
        });
      }
    }
  }

  // Controls of this document.
  const classMembers = new Map();
  const states = new WeakMap();
  const elements = new Map();

  function classIdOf(element) {
    const match = /^\s*clsid:\s*\{?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\}?\s*$/i
      .exec(element.getAttribute('classid') || '');
    return match ? '{' + match[1].toUpperCase() + '}' : null;
  }

  function membersOf(classId) {
    if (!classMembers.has(classId)) {
      let members = null;
      try { members = request({ op: 'members', classId }); } catch (e) { members = null; }
      classMembers.set(classId, members);
    }
    return classMembers.get(classId);
  }

  function nameOf(element) {
    return element.id || element.getAttribute('name') || '';
  }

  function parameters(element) {
    const list = [];
    for (const child of element.children) {
      if (child.localName === 'param' && child.hasAttribute('name')) {
        list.push([child.getAttribute('name'), child.getAttribute('value') || '']);
      }
    }
    return list;
  }

  function formFields(formName) {
    const fields = [];
    const form = formName ? document.forms.namedItem(formName) : null;
    if (!(form instanceof HTMLFormElement)) return fields;
    for (const element of form.elements) {
      if (!element.name) continue;
      if (element instanceof HTMLInputElement) {
        const type = (element.getAttribute('type') || '').toLowerCase();
        if ((type !== 'radio' && type !== 'checkbox') || element.checked) fields.push([element.name, element.value]);
      } else if (element instanceof HTMLSelectElement) {
        for (const option of element.options) if (option.selected) fields.push([element.name, option.value]);
      } else if (element instanceof HTMLTextAreaElement) {
        fields.push([element.name, element.value]);
      }
    }
    return fields;
  }

  function handlersOf(element, event) {
    const id = nameOf(element);
    const handlers = [];
    if (!id) return handlers;
    for (const script of document.querySelectorAll('script[for][event]')) {
      if (script.getAttribute('for') !== id) continue;
      const match = /^\s*([A-Za-z_$][\w$]*)\s*(?:\(([^)]*)\))?\s*;?\s*$/.exec(script.getAttribute('event'));
      if (!match || match[1].toLowerCase() !== event.toLowerCase()) continue;
      const names = (match[2] || '').split(',').map((s) => s.trim()).filter((s) => s);
      if (!names.every((n) => /^[A-Za-z_$][\w$]*$/.test(n))) continue;
      if (!script.__sendoraHandler) script.__sendoraHandler = new Function(...names, script.text);
      handlers.push(script.__sendoraHandler);
    }
    const named = window[id + '_' + event];
    if (typeof named === 'function') handlers.push(named);
    return handlers;
  }

  // Runs the page's handlers of one event; the answer is the last one a handler returned.
  function runHandlers(element, event, args) {
    let answer;
    for (const handler of handlersOf(element, event)) {
      try {
        const result = handler.apply(element, args);
        if (result !== undefined) answer = result;
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
    return answer;
  }

  function answerCode(answer) {
    if (answer === false) return 0;
    if (typeof answer === 'number' && Number.isInteger(answer)) return answer;
    return -1;
  }

  function reportPlace(element, state) {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    const shown = style.display !== 'none' && style.visibility !== 'hidden' && element.isConnected;
    // The part of the view the page's content shows in, without its scroll bars.
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = document.documentElement.clientHeight;
    const place = [box.left, box.top, box.width, box.height, shown, viewWidth, viewHeight].join();
    if (place === state.place) return;
    state.place = place;
    post({
      op: 'place', handle: state.handle, x: box.left, y: box.top, width: box.width, height: box.height, shown,
      viewWidth, viewHeight,
    });
  }

  function reportPlaces() {
    for (const [handle, element] of elements) reportPlace(element, states.get(element));
  }
  let placesQueued = false;
  function queuePlaces() {
    if (placesQueued) return;
    placesQueued = true;
    requestAnimationFrame(() => { placesQueued = false; reportPlaces(); });
  }

  function create(element, state) {
    if (!state.handle) {
      const box = element.getBoundingClientRect();
      state.handle = request({
        op: 'create', classId: state.classId, name: nameOf(element), parameters: parameters(element),
        cx: Math.round(box.width), cy: Math.round(box.height),
      });
      elements.set(state.handle, element);
      reportPlace(element, state);
    }
    return state.handle;
  }

  function prepare(element) {
    if (states.has(element)) return;
    const classId = classIdOf(element);
    const members = classId ? membersOf(classId) : null;
    if (!members) return;
    const state = { classId, handle: 0, place: '' };
    states.set(element, state);
    defineMembers(element, members, () => create(element, state), () => ({
      beforeUpload: answerCode(runHandlers(element, 'BeforeUpload', [])),
      form: formFields(request({ op: 'get', handle: create(element, state), name: 'AdditionalFormName' })),
    }));
  }

  function prepareAll(root) {
    if (root.localName === 'object') prepare(root);
    if (root.querySelectorAll) for (const element of root.querySelectorAll('object')) prepare(element);
  }

  function createAll() {
    prepareAll(document);
    for (const element of document.querySelectorAll('object')) {
      const state = states.get(element);
      if (state) create(element, state);
    }
  }

  // Events raised while the page is still being read wait for its handlers, which may stand
  // anywhere in the page.
  const early = [];
  document.addEventListener('DOMContentLoaded', () => {
    for (const [element, event, args] of early.splice(0)) runHandlers(element, event, args);
  });

  Object.defineProperty(window, '__sendoraBridge', {
    value: Object.freeze({
      // From the host: an event of the control `handle` of document `target`.
      fire(target, handle, event, args) {
        const element = target === doc ? elements.get(handle) : undefined;
        if (!element) return -1;
        if (document.readyState === 'loading') {
          early.push([element, event, args]);
          return -1;
        }
        return answerCode(runHandlers(element, event, args));
      },
      formFields(target, formName) {
        return target === doc ? formFields(formName) : [];
      },
      navigate(target, address) {
        if (target === doc) location.assign(address);
      },
      places() { reportPlaces(); },
    }),
  });

  request({ op: 'open' });
  new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes) if (node.nodeType === 1) prepareAll(node);
    if (document.readyState !== 'loading') setTimeout(createAll);
    queuePlaces();
  }).observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['style', 'class', 'width', 'height'] });
  document.addEventListener('DOMContentLoaded', () => {
    createAll();
    new ResizeObserver(queuePlaces).observe(document.documentElement);
  });
  window.addEventListener('scroll', queuePlaces, true);
  window.addEventListener('resize', queuePlaces);
})();
