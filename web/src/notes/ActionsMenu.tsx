// The "⋯" menu of the Notes page's rows and list header: a button that opens the interface's
// menu component (a native select squeezed to a few pixels shows no more than "··▾").

import { Menu } from "@base-ui/react/menu";
import Ellipsis from "lucide-react/icons/ellipsis";

export interface MenuAction {
  label: string;
  run: () => void;
  disabled?: boolean;
}

const item = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";

export function ActionsMenu(props: { label: string; actions: ReadonlyArray<MenuAction | false | null | undefined>; disabled?: boolean; className?: string }) {
  const actions = props.actions.filter((action): action is MenuAction => !!action);
  return (
    <Menu.Root>
      <Menu.Trigger aria-label={props.label} title={props.label} disabled={props.disabled} className={`flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-50 ${props.className ?? ""}`}>
        <Ellipsis className="h-4 w-4" aria-hidden />
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner align="end" sideOffset={4} className="z-50">
          <Menu.Popup className="min-w-48 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none">
            {actions.map((action) => (
              <Menu.Item key={action.label} className={item} disabled={action.disabled} onClick={action.run}>
                {action.label}
              </Menu.Item>
            ))}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
